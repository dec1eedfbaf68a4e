#include "query/SearchHit.h"

#include <algorithm>

#include "text/AsciiCase.h"

namespace {

void appendField(std::string& line, std::string_view field) {
    line.append(field);
    line += kHitFieldEnd;
}

// The fields after the path, each with its end.
void appendTail(std::string& line, const TSearchHit& hit) {
    const THitSource& source = *hit.source;
    appendField(line, std::to_string(hit.rank));
    appendField(line, HitDateText(hit));
    appendField(line, std::to_string(hit.size));
    appendField(line, source.indexName);
    appendField(line, std::to_string(std::int64_t{hit.document} + 1));
    appendField(line, std::to_string(std::int64_t{source.number} + 1));
    appendField(line, std::string_view(&hit.flag, 1));
    appendField(line, source.dirName);
    appendField(line, source.mediumType);
}

std::string tailText(const TSearchHit& hit) {
    std::string tail;
    appendTail(tail, hit);
    return tail;
}

// The first `n` bytes of each, ASCII letters folded to lower case.
int compareFoldedPrefix(std::string_view a, std::string_view b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(AsciiToLower(a[i]));
        const auto y = static_cast<unsigned char>(AsciiToLower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// The path fields of two lines, each with its end: a path that is the start of
// the other meets the other's next byte with its '|'.
int comparePathFields(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    if (const int prefix = compareFoldedPrefix(a, b, n); prefix != 0) return prefix;
    if (a.size() == b.size()) return 0;
    constexpr auto kEnd = static_cast<unsigned char>(kHitFieldEnd);
    if (a.size() < b.size()) return kEnd < static_cast<unsigned char>(AsciiToLower(b[n])) ? -1 : 1;
    return static_cast<unsigned char>(AsciiToLower(a[n])) < kEnd ? -1 : 1;
}

}  // namespace

std::string HitFieldText(std::string_view field) {
    std::string text(field);
    std::replace(text.begin(), text.end(), kHitFieldEnd, kHitFieldEndReplacement);
    return text;
}

TLocalDateTime HitDateTime(const TSearchHit& hit) {
    return LocalDateTimeOfDos(hit.dosDateTime);
}

std::string HitDateText(const TSearchHit& hit) {
    return DateTimeText(HitDateTime(hit), hit.source->shortDateFormat, hit.source->longTimeFormat);
}

std::string HitLineText(const TSearchHit& hit) {
    std::string line = std::to_string(hit.rank);
    line.insert(0, 5 - line.size(), '0');  // the rank key
    appendField(line, hit.path);
    appendTail(line, hit);
    return line;
}

int CompareHits(const TSearchHit& a, const TSearchHit& b) {
    if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
    if (const int path = comparePathFields(a.path, b.path); path != 0) return path;
    // Rare: the same path ignoring case, from two indexes or twice in one.
    return CompareHitLines(tailText(a), tailText(b));
}

int CompareHitLines(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    if (const int prefix = compareFoldedPrefix(a, b, n); prefix != 0) return prefix;
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}
