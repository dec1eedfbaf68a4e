/*
 * Scans each "@" within the position limit, widens it to the run of address bytes on both sides,
 * and accepts the first run whose shape and top-level domain pass isKnownAddress.
 */
#include "query/EmailAddress.h"

#include <algorithm>
#include <string>

#include "text/AsciiCase.h"

namespace {

constexpr std::size_t kMaxAtPosition = 5000000;  // 1-based positions below this
constexpr std::size_t kMaxAddressLength = 100;
constexpr std::size_t kMinDomainLength = 3;

bool isAddressChar(char c) {
    return AsciiIsLetter(c) || AsciiIsDigit(c) || c == '-' || c == '.' || c == '_';
}

bool isKnownAddress(std::string_view address) {
    const std::size_t dot = address.rfind('.');
    // A run without a dot after its first byte returns here, before dot, which would be npos then,
    // is used.
    if (address.find('.', 1) == std::string_view::npos) return false;
    if (address.size() > kMaxAddressLength) return false;
    const std::string domain = AsciiUpperCase(address.substr(dot)) + ";";
    return kKnownTopLevelDomains.find(domain) != std::string_view::npos;
}

}  // namespace

bool ContainsEmailAddress(std::string_view text) {
    const std::size_t limit = std::min(text.size(), kMaxAtPosition - 1);
    for (std::size_t at = text.find('@'); at != std::string_view::npos && at < limit;
         at = text.find('@', at + 1)) {
        std::size_t left = at;
        while (left > 0 && isAddressChar(text[left - 1])) --left;
        if (left == at) continue;
        std::size_t right = at + 1;
        while (right < text.size() && isAddressChar(text[right])) ++right;
        if (right - (at + 1) < kMinDomainLength) continue;
        if (isKnownAddress(text.substr(left, right - left))) return true;
    }
    return false;
}
