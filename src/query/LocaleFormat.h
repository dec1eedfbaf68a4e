#pragma once
// The process locale's date, time and number formats, in one place so no other
// code knows them. Under the C (also C.UTF-8) or POSIX locale (tests and CI pin LC_ALL=C) they
// are fixed: short date "dd.mm.yyyy", long time "hh:nn:ss", thousands separator
// ",", decimal separator ".". Otherwise they come from LC_TIME and LC_NUMERIC.
//
// Format strings use d, m, yy/yyyy for day, month and year and h, n, s for
// hour, minute and second; doubled letters ask for two digits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

std::string ShortDateFormat();
std::string LongTimeFormat();
std::string ThousandSeparator();
std::string DecimalSeparator();

struct TLocalDateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The fields of a packed DOS date-time (indexfiles/DosDateTime.h).
TLocalDateTime LocalDateTimeOfDos(std::uint32_t packed);

// Reads a date in the short date format's field order (day, month and year
// numbers split by its separator), optionally followed by blanks and a time of
// hours and minutes with optional seconds split by ":". A two-digit year below 50
// lies in 2000-2049, any other in 1950-1999. Nothing else may follow. Empty when
// the text is no valid date or time.
std::optional<TLocalDateTime> ParseShortDateTime(std::string_view text);

// `dateTime` written in `format` (the letters above; any other byte stands for
// itself).
std::string FormatDateTime(std::string_view format, const TLocalDateTime& dateTime);

// The date in the short date format and, unless the time is 00:00:00, a blank
// and the time in the long time format. The formats are passed in so a caller
// that writes many dates reads the locale once.
std::string DateTimeText(const TLocalDateTime& dateTime, std::string_view shortDateFormat,
                         std::string_view longTimeFormat);

// Day-by-day comparison: negative, 0 or positive as `a`'s day is before, the same
// as or after `b`'s; the times are not looked at.
int CompareDays(const TLocalDateTime& a, const TLocalDateTime& b);
