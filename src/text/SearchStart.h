#pragma once
// The signed start position shared by the forward searches: its absolute value
// is the 1-based position where the search begins, a negative sign asks for
// ASCII case folding, and 0 finds nothing.

#include <climits>
#include <cstddef>
#include <string_view>

#include "text/AsciiCase.h"

struct TSearchStart {
    std::size_t index = 0;  // 0-based; only meaningful when start != 0
    bool foldCase = false;
};

// Safe for INT_MIN: the magnitude is taken in unsigned arithmetic.
constexpr TSearchStart DecodeSearchStart(int start) {
    const unsigned magnitude =
        start < 0 ? 0u - static_cast<unsigned>(start) : static_cast<unsigned>(start);
    return {magnitude == 0 ? 0 : static_cast<std::size_t>(magnitude) - 1, start < 0};
}

// Results are int positions, so only the first INT_MAX bytes of a text are searched.
constexpr std::string_view SearchableText(std::string_view text) {
    return text.size() > static_cast<std::size_t>(INT_MAX)
               ? text.substr(0, static_cast<std::size_t>(INT_MAX))
               : text;
}

// A "?" in a search pattern stands for any byte.
inline constexpr char kPatternWildcard = '?';

// Whether the pattern.size() bytes at `window` match `pattern`: a wildcard
// matches any byte and, with Fold, ASCII letters match in either case.
template <bool Fold>
bool WindowMatchesPattern(const char* window, std::string_view pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char p = pattern[i];
        if (p == kPatternWildcard) continue;
        if (Fold ? !AsciiEqualFold(p, window[i]) : p != window[i]) return false;
    }
    return true;
}
