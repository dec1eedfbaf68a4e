/*
 * Pins down the locale helpers under the C locale, where the short date pattern, the long time
 * pattern and both separators have fixed values. ParseShortDateTime reads a day.month.year date
 * with an optional time and rejects impossible dates, out-of-range fields, stray bytes and partial
 * times. A two-digit year of 49 becomes 2049 and 50 becomes 1950. DateTimeText writes a date back
 * through given patterns.
 */
#include "query/LocaleFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Tests run under LC_ALL=C.
TEST(LocaleFormat, FixedFormatsUnderTheCLocale) {
    EXPECT_EQ(ShortDateFormat(), "dd.mm.yyyy");
    EXPECT_EQ(LongTimeFormat(), "hh:nn:ss");
    EXPECT_EQ(ThousandSeparator(), ",");
    EXPECT_EQ(DecimalSeparator(), ".");
}

TEST(LocaleFormat, ParseShortDateTime) {
    struct Case {
        std::string text;
        bool valid;
        TLocalDateTime t;
    };
    const Case cases[] = {
        {"1.2.2003", true, {2003, 2, 1, 0, 0, 0}},
        {"29.02.2004 7:05", true, {2004, 2, 29, 7, 5, 0}},
        {"31.12.1999  23:59:59", true, {1999, 12, 31, 23, 59, 59}},
        {"1.1.49", true, {2049, 1, 1, 0, 0, 0}},
        {"1.1.50", true, {1950, 1, 1, 0, 0, 0}},
        {"29.2.2003", false, {}},
        {"0.1.2000", false, {}},
        {"1.13.2000", false, {}},
        {"1.1", false, {}},
        {"1.1.", false, {}},
        {"1/1/2000", false, {}},
        {"1.1.2000x", false, {}},
        {"1.1.200012:00", false, {}},
        {"1.1.2000 12", false, {}},
        {"1.1.2000 12:60", false, {}},
        {"1.1.2000 12:00:", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        const auto t = ParseShortDateTime(c.text);
        // The assert ends the test at the first validity mismatch, and invalid cases carry an
        // empty expected value that is never compared.
        ASSERT_EQ(t.has_value(), c.valid) << c.text;
        if (!t) continue;
        EXPECT_EQ(t->year, c.t.year) << c.text;
        EXPECT_EQ(t->month, c.t.month) << c.text;
        EXPECT_EQ(t->day, c.t.day) << c.text;
        EXPECT_EQ(t->hour, c.t.hour) << c.text;
        EXPECT_EQ(t->minute, c.t.minute) << c.text;
        EXPECT_EQ(t->second, c.t.second) << c.text;
    }
}

}  // namespace

TEST(LocaleFormat, DateTimeText) {
    const TLocalDateTime midnight{2003, 4, 5, 0, 0, 0};
    const TLocalDateTime evening{1999, 12, 31, 23, 5, 8};
    // A time of exactly midnight is left out, so only the date pattern is written. Single-letter
    // codes give unpadded fields and "yy" a two-digit year, as in 5/4/03.
    EXPECT_EQ(DateTimeText(midnight, "dd.mm.yyyy", "hh:nn:ss"), "05.04.2003");
    EXPECT_EQ(DateTimeText(evening, "dd.mm.yyyy", "hh:nn:ss"), "31.12.1999 23:05:08");
    EXPECT_EQ(DateTimeText(midnight, "d/m/yy", "h:nn"), "5/4/03");
    EXPECT_EQ(DateTimeText(evening, "yyyy-mm-dd", "hh:nn:ss"), "1999-12-31 23:05:08");
}
