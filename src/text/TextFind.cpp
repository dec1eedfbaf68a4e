/*
 * Finds a pattern with '?' wildcards. FindText turns the signed start into an index and a fold
 * flag, and scanWindows then jumps from one anchor byte to the next, checking the full pattern
 * only at those candidates.
 */
#include "text/TextFind.h"

#include <cstring>

#include "text/AsciiCase.h"
#include "text/SearchStart.h"

namespace {

// Windows start at first..last (0-based, inclusive). The pattern's first
// non-wildcard byte is the anchor: candidates are found by scanning for it alone
// before the whole window is compared.
template <bool Fold>
int scanWindows(std::string_view text, std::string_view pattern, std::size_t first,
                std::size_t last) {
    const std::size_t anchor = pattern.find_first_not_of(kPatternWildcard);
    // A pattern made only of wildcards matches the first window.
    if (anchor == std::string_view::npos) return static_cast<int>(first + 1);
    const char a = pattern[anchor];
    // `base + s` points at the anchor byte of the window that starts at s.
    const char* base = text.data() + anchor;
    // Non-letters have no other case, so even a folding search can use memchr for them.
    const bool foldAnchor = Fold && AsciiIsLetter(a);
    const char aLower = AsciiToLower(a);
    for (std::size_t s = first; s <= last; ++s) {
        if (!foldAnchor) {
            // Only last - s + 1 anchor positions are searched, so a hit always lies in a window
            // that fits in the text.
            const void* hit = std::memchr(base + s, a, last - s + 1);
            if (hit == nullptr) return 0;
            // The hit turns back into a window start. On a mismatch, the loop's ++s resumes the
            // scan one byte later.
            s = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
        } else {
            while (s <= last && AsciiToLower(base[s]) != aLower) ++s;
            if (s > last) return 0;
        }
        if (WindowMatchesPattern<Fold>(text.data() + s, pattern)) return static_cast<int>(s + 1);
    }
    return 0;
}

}  // namespace

int FindText(std::string_view text, std::string_view pattern, int start) {
    text = SearchableText(text);
    if (text.empty() || pattern.empty() || start == 0) return 0;
    const TSearchStart from = DecodeSearchStart(start);
    // The pattern must fit between the start and the end of the text.
    if (from.index >= text.size() || pattern.size() > text.size() - from.index) return 0;
    // `last` is the last window start; the check above makes it at least from.index.
    const std::size_t last = text.size() - pattern.size();
    return from.foldCase ? scanWindows<true>(text, pattern, from.index, last)
                         : scanWindows<false>(text, pattern, from.index, last);
}

int FindPlain(std::string_view text, std::string_view pattern, int start) {
    text = SearchableText(text);
    if (text.empty() || pattern.empty() || start < 1) return 0;
    const std::size_t from = static_cast<std::size_t>(start) - 1;
    if (from >= text.size()) return 0;
    // std::string_view::find gives a plain match with no wildcard and no folding.
    const std::size_t at = text.find(pattern, from);
    return at == std::string_view::npos ? 0 : static_cast<int>(at + 1);
}
