// The platform layer stands below the value checks: its headers bring in none
// of them. Each name below is one the value checks declare; were any of their
// headers included, this file would not compile.
#include "platform/os_calls.h"
#include "platform/platform_error.h"
#include "platform/process_settings.h"
#include "platform/regional_format.h"
#include "platform/regional_settings.h"
#include "platform/registry_store.h"
#include "platform/safe_file.h"

#include <gtest/gtest.h>

namespace ov {
constexpr int DateOrderFromFormat = 1;
constexpr int NormalizeCurrency = 2;
constexpr int ExpectedValueText = 3;
} // namespace ov

namespace {

TEST(PlatformHeaders, TheRegionalSettingsComeWithoutTheValueChecks)
{
    const ov::RegionalSettings defaults;
    EXPECT_EQ(defaults.decimalSeparator, '.');
    EXPECT_EQ(defaults.dateSeparator, '/');
    EXPECT_EQ(defaults.dateOrder, ov::DateOrder::MonthDayYear);
    EXPECT_EQ(ov::DateOrderFromFormat + ov::NormalizeCurrency + ov::ExpectedValueText, 6);
}

} // namespace
