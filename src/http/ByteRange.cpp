/*
 * Turns a Range header value into a whole, partial or unsatisfiable answer for a file of known
 * size, and finds a header's value in a raw request head. Both trim spaces and tabs around parts
 * and compare names by upper-casing ASCII. Numbers are decimal and saturate at the 64-bit maximum,
 * so an oversized FIRST or LAST is still compared and cut to the file rather than making the
 * header unusable.
 */
#include "http/ByteRange.h"

#include <limits>

#include "text/AsciiCase.h"
#include "text/LegacyInteger.h"

namespace {

// Stands for the open end of "FIRST-"; it is later cut to size − 1 like any LAST past the end.
constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Decimal digits only; a number too large for 64 bits reads as the largest.
std::optional<std::uint64_t> parseNumber(std::string_view text) {
    return ParseLegacyInteger<std::uint64_t>(text, LegacySyntax::kSaturatingDigits);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // Differing lengths answer false before either side is upper-cased.
    return a.size() == b.size() && AsciiUpperCase(a) == AsciiUpperCase(b);
}

}  // namespace

TRangeChoice ChooseByteRange(std::optional<std::string_view> range, std::uint64_t size) {
    const TRangeChoice whole{TRangeAnswer::Whole, 0, size};
    if (!range) return whole;
    const std::size_t equals = range->find('=');
    if (equals == std::string_view::npos ||
        !equalsIgnoringCase(trimBlanks(range->substr(0, equals)), "bytes")) {
        return whole;
    }
    const std::string_view bounds = trimBlanks(range->substr(equals + 1));
    const std::size_t dash = bounds.find('-');
    if (dash == std::string_view::npos) return whole;
    const std::string_view firstText = trimBlanks(bounds.substr(0, dash));
    const std::string_view lastText = trimBlanks(bounds.substr(dash + 1));
    const TRangeChoice unsatisfiable{TRangeAnswer::Unsatisfiable, 0, 0};

    // Suffix form: "bytes=-500" on a 1000-byte file gives first 500, length 500, and "bytes=-5000"
    // gives first 0, length 1000. "-0", or any suffix on an empty file, is unsatisfiable.
    if (firstText.empty()) {
        const std::optional<std::uint64_t> suffix = parseNumber(lastText);
        if (!suffix) return whole;
        if (*suffix == 0 || size == 0) return unsatisfiable;
        const std::uint64_t length = std::min(*suffix, size);
        return {TRangeAnswer::Partial, size - length, length};
    }
    const std::optional<std::uint64_t> first = parseNumber(firstText);
    if (!first) return whole;
    std::uint64_t last = kUnbounded;
    if (!lastText.empty()) {
        const std::optional<std::uint64_t> parsed = parseNumber(lastText);
        // LAST before FIRST makes the header unusable, so the whole file is sent rather than a
        // 416.
        if (!parsed || *parsed < *first) return whole;
        last = *parsed;
    }
    // "bytes=200-999999" on 1000 bytes gives last 999 and length 800; a FIRST of 1000 or more, and
    // every FIRST on an empty file, is unsatisfiable.
    if (*first >= size) return unsatisfiable;
    last = std::min(last, size - 1);
    return {TRangeAnswer::Partial, *first, last - *first + 1};
}

std::optional<std::string_view> RequestHeaderValue(std::string_view request,
                                                   std::string_view name) {
    // The scan starts after the first '\n', so the request line is never matched. A request with
    // no '\n' at all gives nullopt.
    std::size_t at = request.find('\n');
    while (at != std::string_view::npos) {
        const std::size_t start = at + 1;
        at = request.find('\n', start);
        std::string_view line = request.substr(
            start, at == std::string_view::npos ? std::string_view::npos : at - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A trailing '\r' is removed first, so a CRLF blank line also ends the head here; lines
        // without ':' are skipped.
        if (line.empty()) break;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        if (equalsIgnoringCase(line.substr(0, colon), name)) {
            return trimBlanks(line.substr(colon + 1));
        }
    }
    return std::nullopt;
}
