/*
 * Takes the short date format from nl_langinfo(D_FMT) and the separators from localeconv, or fixed
 * values under a C or POSIX locale, turning a strftime format into the d/m/y letters.
 * ParseShortDateTime asks ShortDateFormat on each call, so the locale current then decides field
 * order and separator; FormatDateTime and DateTimeText use only the formats passed in.
 */
#include "query/LocaleFormat.h"

#include <langinfo.h>
#include <clocale>

#include "indexfiles/DosDateTime.h"
#include "text/AsciiCase.h"

namespace {

bool isCLocale(int category) {
    const char* name = std::setlocale(category, nullptr);
    // A null name from setlocale is taken as the C locale, so the fixed formats apply.
    if (name == nullptr) return true;
    // C.UTF-8 is the C locale with another character set.
    const std::string_view n(name);
    return n == "C" || n == "POSIX" || n.starts_with("C.");
}

// Turns a strftime date format into the d/m/y notation; empty when it holds a
// conversion that is no plain day, month or year number.
std::string fromStrftime(std::string_view f) {
    std::string out;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') {
            out += f[i];
            continue;
        }
        // A '%' ending the format gives empty, so ShortDateFormat falls back to the C format.
        if (++i == f.size()) return {};
        char c = f[i];
        // An E or O modifier is skipped, so %Ey reads as %y; a modifier as the last byte reaches
        // the default case. Example: "%m/%d/%y" becomes "mm/dd/yy", while %b or %% empties it.
        if ((c == 'E' || c == 'O') && i + 1 < f.size()) c = f[++i];
        switch (c) {
            case 'd':
            case 'e':
                out += "dd";
                break;
            case 'm':
                out += "mm";
                break;
            case 'Y':
                out += "yyyy";
                break;
            case 'y':
                out += "yy";
                break;
            case 'D':
                out += "mm/dd/yy";
                break;
            case 'F':
                out += "yyyy-mm-dd";
                break;
            default:
                return {};
        }
    }
    return out;
}

// An empty or null locale value falls back, so the separator functions never return an empty
// string.
std::string localeSeparator(const char* value, const char* fallback) {
    return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}

constexpr std::string_view kCShortDate = "dd.mm.yyyy";

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// A run of up to `maxDigits` digits at `pos`; -1 when there is none.
int readNumber(std::string_view s, std::size_t& pos, std::size_t maxDigits) {
    const std::size_t start = pos;
    int value = 0;
    // Stops after maxDigits even amid digits: "2024" read with two digits gives 20 and leaves pos
    // on the "2", which then fails the next check.
    while (pos < s.size() && AsciiIsDigit(s[pos]) && pos - start < maxDigits) {
        value = value * 10 + (s[pos] - '0');
        ++pos;
    }
    return pos == start ? -1 : value;
}

}  // namespace

std::string ShortDateFormat() {
    if (isCLocale(LC_TIME)) return std::string(kCShortDate);
    const std::string f = fromStrftime(nl_langinfo(D_FMT));
    return f.empty() ? std::string(kCShortDate) : f;
}

std::string LongTimeFormat() {
    return "hh:nn:ss";
}

std::string ThousandSeparator() {
    if (isCLocale(LC_NUMERIC)) return ",";
    return localeSeparator(std::localeconv()->thousands_sep, ",");
}

std::string DecimalSeparator() {
    if (isCLocale(LC_NUMERIC)) return ".";
    return localeSeparator(std::localeconv()->decimal_point, ".");
}

std::optional<TLocalDateTime> ParseShortDateTime(std::string_view text) {
    // Field order and separator from the format: the first byte that is no
    // field letter separates the fields.
    const std::string format = ShortDateFormat();
    char order[3] = {};
    int fields = 0;
    char separator = '.';
    bool haveSeparator = false;
    // Letters are case-folded and a repeat of the previous letter is one field: "dd.mm.yyyy" gives
    // order d, m, y and separator '.', "yyyy-mm-dd" gives y, m, d and '-'. A format without all
    // three fields gives empty.
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = AsciiToLower(format[i]);
        if (c == 'd' || c == 'm' || c == 'y') {
            if (fields < 3 && (fields == 0 || order[fields - 1] != c)) order[fields++] = c;
        } else if (!haveSeparator) {
            separator = format[i];
            haveSeparator = true;
        }
    }
    if (fields != 3) return std::nullopt;

    TLocalDateTime t;
    std::size_t pos = 0;
    for (int f = 0; f < 3; ++f) {
        if (f > 0) {
            if (pos >= text.size() || text[pos] != separator) return std::nullopt;
            ++pos;
        }
        const std::size_t start = pos;
        const int n = readNumber(text, pos, order[f] == 'y' ? 4 : 2);
        if (n < 0) return std::nullopt;
        if (order[f] == 'd') t.day = n;
        if (order[f] == 'm') t.month = n;
        // Two digits or fewer map into 1950-2049: "49" gives 2049, "50" gives 1950, "5" gives
        // 2005; three or four digits are taken as they stand.
        if (order[f] == 'y') t.year = pos - start <= 2 ? (n < 50 ? 2000 + n : 1900 + n) : n;
    }
    // daysInMonth gives 0 for a month outside 1-12, so this check rejects it too, and leap years
    // count: 29.02.2023 is rejected, 29.02.2024 accepted.
    if (t.year < 1 || t.day < 1 || t.day > daysInMonth(t.year, t.month)) return std::nullopt;

    std::size_t afterDate = pos;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos == text.size()) return t;
    // A time needs at least one blank after the date; trailing blanks alone are allowed.
    if (pos == afterDate) return std::nullopt;
    t.hour = readNumber(text, pos, 2);
    if (t.hour < 0 || pos >= text.size() || text[pos] != ':') return std::nullopt;
    ++pos;
    t.minute = readNumber(text, pos, 2);
    if (t.minute < 0) return std::nullopt;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        t.second = readNumber(text, pos, 2);
        if (t.second < 0) return std::nullopt;
    }
    // Hour and minute may be one digit ("9:5"); nothing, not even a blank, may follow the time.
    if (pos != text.size() || t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
    return t;
}

int CompareDays(const TLocalDateTime& a, const TLocalDateTime& b) {
    if (a.year != b.year) return a.year < b.year ? -1 : 1;
    if (a.month != b.month) return a.month < b.month ? -1 : 1;
    if (a.day != b.day) return a.day < b.day ? -1 : 1;
    return 0;
}

namespace {

// Zeros pad after the sign: -5 with two digits gives "-05".
void appendNumber(std::string& out, int value, std::size_t minDigits) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (value < 0) out += '-';
    if (digits.size() < minDigits) out.append(minDigits - digits.size(), '0');
    out += digits;
}

}  // namespace

std::string FormatDateTime(std::string_view format, const TLocalDateTime& dateTime) {
    std::string out;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = AsciiToLower(format[i]);
        std::size_t run = 1;
        while (i + run < format.size() && AsciiToLower(format[i + run]) == c) ++run;
        switch (c) {
            case 'd':
                appendNumber(out, dateTime.day, run >= 2 ? 2 : 1);
                break;
            case 'm':
                appendNumber(out, dateTime.month, run >= 2 ? 2 : 1);
                break;
            case 'y':
                // One or two y give the year modulo 100 in two digits; three or more give at least
                // four digits.
                if (run >= 3) {
                    appendNumber(out, dateTime.year, 4);
                } else {
                    appendNumber(out, dateTime.year % 100, 2);
                }
                break;
            case 'h':
                appendNumber(out, dateTime.hour, run >= 2 ? 2 : 1);
                break;
            case 'n':
                appendNumber(out, dateTime.minute, run >= 2 ? 2 : 1);
                break;
            case 's':
                appendNumber(out, dateTime.second, run >= 2 ? 2 : 1);
                break;
            default:
                out.append(format.substr(i, run));
                break;
        }
        i += run;
    }
    return out;
}

std::string DateTimeText(const TLocalDateTime& dateTime, std::string_view shortDateFormat,
                         std::string_view longTimeFormat) {
    std::string text = FormatDateTime(shortDateFormat, dateTime);
    // A time of exactly midnight is left out, so a date-only value prints as the date alone.
    if (dateTime.hour != 0 || dateTime.minute != 0 || dateTime.second != 0) {
        text += ' ';
        text += FormatDateTime(longTimeFormat, dateTime);
    }
    return text;
}

TLocalDateTime LocalDateTimeOfDos(std::uint32_t packed) {
    const TDosDateTime t = UnpackDosDateTime(packed);
    return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}
