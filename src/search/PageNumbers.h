#pragma once
// Numbers as result pages show them: the search time and file sizes, with the
// process locale's separators (query/LocaleFormat.h).

#include <cstdint>
#include <string>
#include <string_view>

// Milliseconds as seconds with three decimals, the whole seconds grouped as
// "### ##0": a blank before the last three digits once there are more than three
// ("0.042", "12.500", "1 234.000"). Negative durations count as 0.
std::string FormatSearchTime(std::int64_t milliseconds);

// An integer with its digits grouped by threes with the thousands separator
// ("1,234,567" in the C locale; "-1,234").
std::string GroupDigits(std::int64_t value);
