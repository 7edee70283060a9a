// Regional settings of a few locales, as the value check tests use them.
#pragma once

#include "checks/value_checks.h"

namespace regional {

inline const ov::RegionalSettings kUs{};                                          // en_US, and none given
inline const ov::RegionalSettings kGb{'.', '/', ov::DateOrder::DayMonthYear};     // en_GB
inline const ov::RegionalSettings kDe{',', '.', ov::DateOrder::DayMonthYear};     // de_DE
inline const ov::RegionalSettings kSe{',', '-', ov::DateOrder::YearMonthDay};     // sv_SE

} // namespace regional
