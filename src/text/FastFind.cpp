#include "text/FastFind.h"

#include <algorithm>
#include <cstring>

#include "text/AsciiCase.h"
#include "text/SearchStart.h"
#include "text/TextFind.h"

namespace {

// Compares a window from its last byte backwards. Returns the number of bytes
// compared up to and including the mismatching one, or 0 on a full match.
template <bool Fold>
std::size_t compareBackwards(const char* window, const char* pattern, std::size_t m) {
    for (std::size_t i = m; i-- > 0;) {
        const char p = pattern[i];
        if (p == kPatternWildcard) continue;
        const char t = Fold ? AsciiToLower(window[i]) : window[i];
        if (p != t) return m - i;
    }
    return 0;
}

template <bool Fold>
int searchWith(const TSkipTable& table, std::string_view text, const char* pattern, std::size_t m,
               std::size_t from) {
    const std::size_t n = text.size();
    std::size_t s = from;
    while (m <= n && s <= n - m) {
        const std::size_t compared = compareBackwards<Fold>(text.data() + s, pattern, m);
        if (compared == 0) return static_cast<int>(s + 1);
        // The mismatching text byte lies at s + m - compared; the window's end moves
        // max(shift, compared) past it, which is always at least one step forward.
        const unsigned char bad = static_cast<unsigned char>(text[s + m - compared]);
        const std::size_t endPastBad =
            std::max(static_cast<std::size_t>(table.Shift(bad)), compared);
        s += endPastBad - (compared - 1);
    }
    return 0;
}

// The step-1 conditions FindFast and FindFastAgain share; on success `from`
// holds the decoded start.
bool acceptable(std::string_view text, std::string_view pattern, int start, TSearchStart& from) {
    if (text.empty() || pattern.empty() || start == 0 || pattern.size() > kMaxFastPattern) {
        return false;
    }
    from = DecodeSearchStart(start);
    return from.index < text.size() && pattern.size() <= text.size() - from.index;
}

}  // namespace

void TSkipTable::Build(std::string_view pattern, bool foldCase) {
    length_ = 0;
    if (pattern.empty() || pattern.size() > kMaxFastPattern) return;
    const std::size_t m = pattern.size();
    shift_.fill(static_cast<std::uint16_t>(m));
    // A wildcard matches every byte, so no byte may shift the window past the
    // place where the rightmost wildcard would sit under it.
    std::uint16_t cap = static_cast<std::uint16_t>(m);
    for (std::size_t i = 0; i < m; ++i) {
        const char c = pattern[i];
        const auto distance = static_cast<std::uint16_t>(m - 1 - i);
        if (c == kPatternWildcard) cap = distance;
        shift_[static_cast<unsigned char>(c)] = distance;
        if (foldCase) shift_[static_cast<unsigned char>(AsciiOtherCase(c))] = distance;
        pattern_[i] = foldCase ? AsciiToLower(c) : c;
    }
    for (auto& entry : shift_) entry = std::min(entry, cap);
    length_ = m;
    foldCase_ = foldCase;
}

bool TSkipTable::IsBuiltFor(std::string_view pattern, bool foldCase) const {
    if (length_ == 0 || pattern.size() != length_ || foldCase != foldCase_) return false;
    if (!foldCase) return std::memcmp(pattern.data(), pattern_.data(), length_) == 0;
    // Patterns equal after folding find the same matches.
    for (std::size_t i = 0; i < length_; ++i) {
        if (AsciiToLower(pattern[i]) != pattern_[i]) return false;
    }
    return true;
}

int TSkipTable::Search(std::string_view text, std::size_t from) const {
    text = SearchableText(text);
    if (length_ == 0) return 0;
    return foldCase_ ? searchWith<true>(*this, text, pattern_.data(), length_, from)
                     : searchWith<false>(*this, text, pattern_.data(), length_, from);
}

int FindFast(TSkipTable& table, std::string_view text, std::string_view pattern, int start) {
    text = SearchableText(text);
    if (pattern.empty() || pattern.size() > kMaxFastPattern || start == 0) return 0;
    // Built even when this text is too short, so continuations can reuse it.
    table.Build(pattern, start < 0);
    TSearchStart from;
    if (!acceptable(text, pattern, start, from)) return 0;
    return table.Search(text, from.index);
}

int FindFastAgain(const TSkipTable& table, std::string_view text, std::string_view pattern,
                  int start) {
    text = SearchableText(text);
    TSearchStart from;
    if (!acceptable(text, pattern, start, from)) return 0;
    if (!table.IsBuiltFor(pattern, from.foldCase)) return FindText(text, pattern, start);
    return table.Search(text, from.index);
}
