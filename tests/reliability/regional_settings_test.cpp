// The built ovdm under a locale whose dates are written day-month-year with
// ".": dates in that form, with or without separators, are converted, and a
// required date in it is accepted; the same extract under the "C" locale is
// rejected on that date. The locale reaches ovdm through LC_ALL, as it does
// from a user's session.
#include "reliability_fixture.h"

#include "support/locale_installed.h"

#include <cstdlib>
#include <optional>

namespace reliability {
namespace {

constexpr const char* kGerman = "de_DE.UTF-8";

std::string Fixture(const std::string& name)
{
    return ReadFile(std::string(OV_RELIABILITY_DATA) + "/" + name);
}

// Runs of ovdm under one locale: LC_ALL is set for the test (ovdm inherits
// it) and put back afterwards.
class RegionalRun : public ReliabilityTest {
protected:
    void SetUp() override
    {
        ReliabilityTest::SetUp();
        if (const char* value = std::getenv("LC_ALL"))
            saved_ = value;
    }
    void TearDown() override
    {
        if (saved_)
            setenv("LC_ALL", saved_->c_str(), 1);
        else
            unsetenv("LC_ALL");
        ReliabilityTest::TearDown();
    }

    // Converts the fixture extract `name` under `locale`; the import file's
    // bytes, empty when none was written.
    std::string ConvertUnder(const char* locale, const std::string& name, OvdmResult& result)
    {
        setenv("LC_ALL", locale, 1);
        const std::string extract = data + "/" + name + ".txt";
        WriteFile(extract, Fixture(name + ".txt"));
        result = Run(Convert(extract));
        return ReadFile(data + "/2021DM_" + name + ".txt");
    }

private:
    std::optional<std::string> saved_;
};

TEST_F(RegionalRun, DayMonthYearDatesWithPointsAreConverted)
{
    if (!LocaleInstalled(kGerman))
        GTEST_SKIP() << "locale " << kGerman << " not installed";
    // 1098: optional dates ("d") written "31.12.2020", "31122020", "1.2.21",
    // "010221", and in other locales' forms, which stay empty.
    // 1098-C: a required date ("D") besides an optional one.
    for (const std::string name : {"1098_day_month_year", "1098-C_day_month_year"}) {
        SCOPED_TRACE(name);
        OvdmResult result;
        const std::string import = ConvertUnder(kGerman, name, result);
        EXPECT_EQ(result.exitCode, 0) << Describe(result);
        EXPECT_EQ(import, Fixture(name + ".import"));
    }
}

TEST_F(RegionalRun, RequiredDateWithPointsIsRejectedUnderTheCLocale)
{
    OvdmResult result;
    const std::string import = ConvertUnder("C", "1098-C_day_month_year", result);
    EXPECT_EQ(result.exitCode, 1) << Describe(result);
    EXPECT_NE(result.out.find("maps to an invalid (required) date \"15.03.2021\""), std::string::npos)
        << Describe(result);
    EXPECT_EQ(import, "");
}

} // namespace
} // namespace reliability
