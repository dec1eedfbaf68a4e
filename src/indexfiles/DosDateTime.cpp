/*
 * Converts between calendar date-times and the packed 32-bit date-time, where each part has a
 * fixed bit range and seconds are stored halved. PackDosDateTime checks the parts with isValid and
 * then shifts each into place. UnpackDosDateTime masks each part out without checking it, and
 * IsValidDosDateTime runs that result through the same isValid. DosDateTimeFromTime turns a time_t
 * into local time, clamps it to the first or last packable value and then packs it.
 */
#include "indexfiles/DosDateTime.h"

#include <stdexcept>
#include <string>

namespace {

constexpr int kYearShift = 25;
constexpr int kMonthShift = 21;
constexpr int kDayShift = 16;
constexpr int kHourShift = 11;
constexpr int kMinuteShift = 5;

constexpr std::uint32_t field(std::uint32_t packed, int shift, std::uint32_t mask) {
    return (packed >> shift) & mask;
}

// The month is not tested directly: DaysInMonth gives 0 for a month outside 1..12, so the day test
// fails for such a month.
bool isValid(const TDosDateTime& t) {
    return t.year >= kDosMinYear && t.year <= kDosMaxYear && t.day >= 1 &&
           t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
           t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

}  // namespace

// For example, 2000 is a leap year and 2100 is not.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

std::uint32_t PackDosDateTime(int year, int month, int day, int hour, int minute, int second) {
    return PackDosDateTime(TDosDateTime{year, month, day, hour, minute, second});
}

std::uint32_t PackDosDateTime(const TDosDateTime& t) {
    if (!isValid(t)) {
        throw std::invalid_argument("no packable date-time: " + std::to_string(t.year) + "-" +
                                    std::to_string(t.month) + "-" + std::to_string(t.day) + " " +
                                    std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" +
                                    std::to_string(t.second));
    }
    // For example, 1980-01-01 00:00:59 packs as 1<<21 | 1<<16 | 29 = 0x0021001D, and it unpacks as
    // :58.
    return std::uint32_t(t.year - kDosMinYear) << kYearShift |
           std::uint32_t(t.month) << kMonthShift | std::uint32_t(t.day) << kDayShift |
           std::uint32_t(t.hour) << kHourShift | std::uint32_t(t.minute) << kMinuteShift |
           std::uint32_t(t.second / 2);
}

// The 7-bit year mask keeps the year within 1980..2107. The other masks allow values such as month
// 15 or hour 31, which IsValidDosDateTime rejects.
TDosDateTime UnpackDosDateTime(std::uint32_t packed) {
    TDosDateTime t;
    t.year = kDosMinYear + static_cast<int>(field(packed, kYearShift, 0x7F));
    t.month = static_cast<int>(field(packed, kMonthShift, 0x0F));
    t.day = static_cast<int>(field(packed, kDayShift, 0x1F));
    t.hour = static_cast<int>(field(packed, kHourShift, 0x1F));
    t.minute = static_cast<int>(field(packed, kMinuteShift, 0x3F));
    t.second = 2 * static_cast<int>(field(packed, 0, 0x1F));
    return t;
}

bool IsValidDosDateTime(std::uint32_t packed) {
    return isValid(UnpackDosDateTime(packed));
}

std::uint32_t DosDateTimeFromTime(std::time_t t) {
    static constexpr TDosDateTime kFirst{kDosMinYear, 1, 1, 0, 0, 0};
    static constexpr TDosDateTime kLast{kDosMaxYear, 12, 31, 23, 59, 58};
    std::tm tm{};
    // When localtime_r fails, the sign of t decides whether the first or the last packable value
    // is returned.
    if (localtime_r(&t, &tm) == nullptr) return PackDosDateTime(t < 0 ? kFirst : kLast);
    const long long year = 1900LL + tm.tm_year;
    if (year < kDosMinYear) return PackDosDateTime(kFirst);
    if (year > kDosMaxYear) return PackDosDateTime(kLast);
    return PackDosDateTime(static_cast<int>(year), tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                           tm.tm_sec > 59 ? 59 : tm.tm_sec);
}
