/*
 * Texts over 60 bytes become their first 29 bytes, "..." and last 31, so 100 bytes become 63.
 */
#include "indexfiles/AbbreviateText.h"

namespace {
constexpr std::size_t kHeadLength = 29;
constexpr std::size_t kTailLength = 31;
}  // namespace

std::string AbbreviateText(std::string_view s) {
    if (s.size() <= kAbbreviateMaxLength) return std::string(s);
    std::string out(s.substr(0, kHeadLength));
    out += "...";
    out += s.substr(s.size() - kTailLength);
    return out;
}
