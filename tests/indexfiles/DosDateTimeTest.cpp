/*
 * Tests DOS date-time packing: PackDosDateTime puts year - 1980, month, day, hour, minute and
 * seconds / 2 into one 32-bit value and refuses what the bits or the calendar cannot hold.
 * IsValidDosDateTime judges raw stored values, UnpackDosDateTime reverses a pack, and
 * DosDateTimeFromTime converts a time_t through the local time zone, clamping to the years 1980 to
 * 2107. The time-zone tests pin TZ with a guard object, so results do not depend on the machine's
 * zone.
 */
#include "indexfiles/DosDateTime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

namespace {

// Runs the test body with the local time zone set to UTC, restoring it after.
class UtcZone {
  public:
    // Saves the current TZ, if any, for the destructor; tzset makes the C library read TZ again.
    UtcZone() {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
    }
    // Unsets TZ when none was set before, so the process is left as it was even if a test changed
    // TZ meanwhile.
    ~UtcZone() {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

  private:
    std::optional<std::string> saved_;
};

TEST(DosDateTimeTest, PackPutsEachFieldInItsBits) {
    // 2001-11-05 14:30:16 packs as 21<<25 | 11<<21 | 5<<16 | 14<<11 | 30<<5 | 8 = 0x2B6573C8.
    EXPECT_EQ(PackDosDateTime(2001, 11, 5, 14, 30, 16), 0x2B6573C8u);
    EXPECT_EQ(PackDosDateTime(1980, 1, 1, 0, 0, 0), 0x00210000u);
    EXPECT_EQ(PackDosDateTime(2107, 12, 31, 23, 59, 58), 0xFF9FBF7Du);
    // Two-second steps: an odd second is rounded down.
    EXPECT_EQ(PackDosDateTime(2001, 11, 5, 14, 30, 17), 0x2B6573C8u);
}

TEST(DosDateTimeTest, PackRefusesWhatTheBitsCannotHoldOrNoCalendarHas) {
    // Years outside 1980 to 2107, months 0 and 13, day 0, 31 April, 29 February of 2001 and of
    // 2100 (a century not divisible by 400), hours 24 and -1, minute 60, and seconds 60 and -1.
    const TDosDateTime cases[] = {
        {1979, 12, 31, 23, 59, 58}, {2108, 1, 1, 0, 0, 0},  {2001, 0, 1, 0, 0, 0},
        {2001, 13, 1, 0, 0, 0},     {2001, 4, 0, 0, 0, 0},  {2001, 4, 31, 0, 0, 0},
        {2001, 2, 29, 0, 0, 0},     {2100, 2, 29, 0, 0, 0}, {2001, 1, 1, 24, 0, 0},
        {2001, 1, 1, -1, 0, 0},     {2001, 1, 1, 0, 60, 0}, {2001, 1, 1, 0, 0, 60},
        {2001, 1, 1, 0, 0, -1},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::to_string(t.year) + "-" + std::to_string(t.month) + "-" +
                     std::to_string(t.day) + " " + std::to_string(t.hour) + ":" +
                     std::to_string(t.minute) + ":" + std::to_string(t.second));
        EXPECT_THROW(PackDosDateTime(t), std::invalid_argument);
    }
    // 2000 is a leap year as a multiple of 400, 2096 as a multiple of 4.
    EXPECT_NO_THROW(PackDosDateTime(2000, 2, 29, 0, 0, 0));
    EXPECT_NO_THROW(PackDosDateTime(2096, 2, 29, 0, 0, 0));
}

// A stored value from its raw fields, whatever they hold.
constexpr std::uint32_t raw(std::uint32_t year, std::uint32_t month, std::uint32_t day,
                            std::uint32_t hour, std::uint32_t minute, std::uint32_t halfSecond) {
    // Fields are shifted as given with no checks, so values that fit the bits but no calendar,
    // such as month 15 or hour 31, can be built.
    return (year - 1980) << 25 | month << 21 | day << 16 | hour << 11 | minute << 5 | halfSecond;
}

TEST(DosDateTimeTest, ValidityOfStoredValues) {
    struct Case {
        const char* what;
        std::uint32_t packed;
        bool valid;
    };
    // Month 12, day 30 of November and seconds/2 of 29 are the largest valid values; "zero" fails
    // on month 0 and day 0.
    const Case cases[] = {
        {"2001-11-05 14:30:16", raw(2001, 11, 5, 14, 30, 8), true},
        {"month 0", raw(2001, 0, 5, 14, 30, 8), false},
        {"month 12", raw(2001, 12, 5, 14, 30, 8), true},
        {"month 13", raw(2001, 13, 5, 14, 30, 8), false},
        {"month 15", raw(2001, 15, 5, 14, 30, 8), false},
        {"day 0", raw(2001, 11, 0, 14, 30, 8), false},
        {"day 30 of November", raw(2001, 11, 30, 14, 30, 8), true},
        {"day 31 of November", raw(2001, 11, 31, 14, 30, 8), false},
        {"29 Feb 2001", raw(2001, 2, 29, 0, 0, 0), false},
        {"29 Feb 2000", raw(2000, 2, 29, 0, 0, 0), true},
        {"hour 23", raw(2001, 11, 5, 23, 30, 8), true},
        {"hour 24", raw(2001, 11, 5, 24, 30, 8), false},
        {"hour 31", raw(2001, 11, 5, 31, 30, 8), false},
        {"minute 59", raw(2001, 11, 5, 14, 59, 8), true},
        {"minute 60", raw(2001, 11, 5, 14, 60, 8), false},
        {"minute 63", raw(2001, 11, 5, 14, 63, 8), false},
        {"seconds/2 29", raw(2001, 11, 5, 14, 30, 29), true},
        {"seconds/2 30", raw(2001, 11, 5, 14, 30, 30), false},
        {"seconds/2 31", raw(2001, 11, 5, 14, 30, 31), false},
        {"31 Dec 2107", raw(2107, 12, 31, 23, 59, 29), true},
        {"zero", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsValidDosDateTime(c.packed), c.valid);
    }
}

TEST(DosDateTimeTest, UnpackGivesBackEveryPackedDateTime) {
    const TDosDateTime t = UnpackDosDateTime(0x2B6573C8u);
    EXPECT_EQ(t.year, 2001);
    EXPECT_EQ(t.month, 11);
    EXPECT_EQ(t.day, 5);
    EXPECT_EQ(t.hour, 14);
    EXPECT_EQ(t.minute, 30);
    EXPECT_EQ(t.second, 16);

    std::mt19937 rng(1980);
    for (int i = 0; i < 20000; ++i) {
        // Random 32-bit values, of which only the valid ones are checked, so Pack(Unpack(x)) must
        // give x back bit for bit.
        const std::uint32_t packed = rng();
        if (!IsValidDosDateTime(packed)) continue;
        EXPECT_EQ(PackDosDateTime(UnpackDosDateTime(packed)), packed);
    }
}

TEST(DosDateTimeTest, FromTimeUsesLocalTimeAndClampsToThePackableYears) {
    // Pins TZ to UTC so the expected values do not depend on the machine's zone.
    UtcZone utc;
    struct Case {
        std::time_t t;
        std::uint32_t packed;
    };
    const Case cases[] = {
        {1004970617, 0x2B6573C8u},  // 2001-11-05 14:30:17 UTC
        {315532800, 0x00210000u},   // 1980-01-01 00:00:00
        {315532799, 0x00210000u},   // one second before: clamped up
        {0, 0x00210000u},
        {-1000000000000LL, 0x00210000u},
        {4354819199, 0xFF9FBF7Du},  // 2107-12-31 23:59:59
        {4354819200, 0xFF9FBF7Du},  // 2108-01-01: clamped down
        {std::numeric_limits<std::time_t>::max(), 0xFF9FBF7Du},
        {std::numeric_limits<std::time_t>::min(), 0x00210000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.t));
        // 1004970617 falls on second 17 and is rounded down to 16; times before 1980 clamp to
        // 0x00210000 and times after 2107 to 0xFF9FBF7D, time_t limits included.
        EXPECT_EQ(DosDateTimeFromTime(c.t), c.packed);
    }
}

TEST(DosDateTimeTest, FromTimeFollowsTheTimeZone) {
    // The guard restores the original TZ afterwards, even though the zone is changed below.
    UtcZone utc;
    ::setenv("TZ", "CET-1", 1);
    ::tzset();
    // CET-1 is POSIX notation for one hour east of UTC, so 14:30 UTC reads back as hour 15.
    EXPECT_EQ(UnpackDosDateTime(DosDateTimeFromTime(1004970617)).hour, 15);
}

}  // namespace
