/*
 * Checks the number text of the result page. FormatSearchTime turns milliseconds into seconds with
 * three decimals, and GroupDigits writes integers with commas between groups of three digits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "search/PageNumbers.h"

// Only one blank is put in, before the last three digits of the seconds: 1234567890 ms is 1234567
// s and shows as "1234 567.890". A negative time shows as 0.000.
TEST(PageNumbers, SearchTimeHasThreeDecimalsAndABlankBeforeThousands) {
    const std::pair<std::int64_t, std::string> cases[] = {
        {0, "0.000"},        {42, "0.042"},          {12500, "12.500"},
        {999999, "999.999"}, {1234000, "1 234.000"}, {1234567890, "1234 567.890"},
        {-5, "0.000"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(FormatSearchTime(ms), text) << ms;
}

// The int64 minimum cannot be negated within int64, yet all of its digits must come out.
TEST(PageNumbers, GroupDigitsByThrees) {
    const std::pair<std::int64_t, std::string> cases[] = {
        {0, "0"},          {999, "999"},
        {1000, "1,000"},   {1234567, "1,234,567"},
        {-1234, "-1,234"}, {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(GroupDigits(value), text) << value;
}
