/*
 * Formats the numbers that result pages show, with the decimal and thousands separators taken from
 * the process locale.
 */
#include "search/PageNumbers.h"

#include "query/LocaleFormat.h"

namespace {

// `digits` with `separator` before every group of three counted from the right,
// the leftmost group excepted.
std::string groupByThrees(const std::string& digits, std::string_view separator) {
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 * separator.size());
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes where the count of digits left to write is a multiple of three:
        // "1234567" gets one before "234" and one before "567".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

}  // namespace

std::string FormatSearchTime(std::int64_t milliseconds) {
    if (milliseconds < 0) milliseconds = 0;
    const std::string whole = std::to_string(milliseconds / 1000);
    std::string fraction = std::to_string(milliseconds % 1000);
    // The fraction is padded to three digits: 42 ms gives "042".
    fraction.insert(0, 3 - fraction.size(), '0');
    std::string out;
    if (whole.size() > 3) {
        // Only one blank is inserted, before the last three digits: 1234567 s gives "1234 567".
        out = whole.substr(0, whole.size() - 3) + " " + whole.substr(whole.size() - 3);
    } else {
        out = whole;
    }
    return out + DecimalSeparator() + fraction;
}

std::string GroupDigits(std::int64_t value) {
    std::string digits = std::to_string(value);
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative) digits.erase(0, 1);
    std::string out(negative ? "-" : "");
    out += groupByThrees(digits, ThousandSeparator());
    return out;
}
