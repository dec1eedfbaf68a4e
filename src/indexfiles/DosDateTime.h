#pragma once
// The packed MS-DOS date-time of document records, a 32-bit value:
//   bits 25-31 year - 1980, 21-24 month, 16-20 day,
//   bits 11-15 hour, 5-10 minute, 0-4 seconds / 2.
// Such a value covers 1980-01-01 00:00:00 to 2107-12-31 23:59:58 in steps of two
// seconds; the search engine refuses a record whose value is no valid date-time.

#include <cstdint>
#include <ctime>

struct TDosDateTime {
    int year = 1980;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

inline constexpr int kDosMinYear = 1980;
inline constexpr int kDosMaxYear = 2107;

// Days in the month of the Gregorian calendar; 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

// Packs a valid date-time of years 1980..2107; an odd second is rounded down.
// Throws std::invalid_argument for anything else (no silent wrap into other fields).
std::uint32_t PackDosDateTime(int year, int month, int day, int hour, int minute, int second);
std::uint32_t PackDosDateTime(const TDosDateTime& t);

// The fields as stored, whether or not they form a valid date-time.
TDosDateTime UnpackDosDateTime(std::uint32_t packed);

// False when the month is 0 or above 12, the day 0 or beyond the month, the hour
// above 23, the minute above 59 or the stored seconds/2 above 29.
bool IsValidDosDateTime(std::uint32_t packed);

// The local time of `t`, packed. Times before 1980 become 1980-01-01 00:00:00 and
// times after 2107 become 2107-12-31 23:59:58, the first and last packable values;
// a leap second (:60) counts as :59.
std::uint32_t DosDateTimeFromTime(std::time_t t);
