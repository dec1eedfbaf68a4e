#include "indexfiles/KeywordBlockSearch.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <bit>
#include <cstddef>

#include "indexfiles/KeywordListFile.h"
#include "text/AsciiCase.h"
#include "text/SearchStart.h"
#endif

#if defined(__SSE2__)
namespace {

constexpr std::size_t kLanes = 16;
// 01 04 and the letter.
constexpr std::size_t kKeyLeadBytes = 3;

// One byte a window must hold at a fixed offset. Folding compares a letter with
// bit 5 set on both sides, which joins exactly its two cases; any other byte,
// including the bytes from 0x80 up, must be equal.
struct TAnchor {
    std::size_t offset;
    char byte;
    char foldBit;  // 0x20 for a folded letter, 0 otherwise

    TAnchor(std::string_view pattern, std::size_t at, bool fold)
        : offset(at),
          byte(fold && AsciiIsLetter(pattern[at]) ? static_cast<char>(pattern[at] | 0x20)
                                                  : pattern[at]),
          foldBit(fold && AsciiIsLetter(pattern[at]) ? '\x20' : '\0') {}

    bool HeldBy(const char* window) const {
        return static_cast<char>(window[offset] | foldBit) == byte;
    }

    // Bit i set when the window starting at `windows + i` holds the byte.
    unsigned Lanes(const char* windows) const {
        const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(windows + offset));
        const __m128i folded = _mm_or_si128(text, _mm_set1_epi8(foldBit));
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(folded, _mm_set1_epi8(byte))));
    }
};

// Windows start at first..last (0-based, inclusive), so a window's last byte is
// at most last + pattern.size() - 1, the text's last byte.
template <bool Fold>
int scanWindows(std::string_view text, std::string_view pattern, std::size_t first,
                std::size_t last) {
    std::size_t head = pattern.find_first_not_of(kPatternWildcard);
    if (head == std::string_view::npos) return static_cast<int>(first + 1);
    const std::size_t tail = pattern.find_last_not_of(kPatternWildcard);
    // Every record of a letter block begins with the record marks and the
    // block's letter: a key's first anchor is taken after them when one is left
    // before the last, which keeps far fewer windows to compare.
    if (head == 0 && pattern[0] == kKeywordRecordStart) {
        const std::size_t after = pattern.find_first_not_of(kPatternWildcard, kKeyLeadBytes);
        if (after < tail) head = after;
    }
    const TAnchor a(pattern, head, Fold);
    const TAnchor b(pattern, tail, Fold);
    const char* const data = text.data();
    std::size_t s = first;
    // Sixteen windows starting at s read up to byte s + 15 + pattern.size() - 1.
    for (; s + kLanes - 1 <= last; s += kLanes) {
        for (unsigned lanes = a.Lanes(data + s) & b.Lanes(data + s); lanes != 0;
             lanes &= lanes - 1) {
            const std::size_t at = s + static_cast<std::size_t>(std::countr_zero(lanes));
            if (WindowMatchesPattern<Fold>(data + at, pattern)) return static_cast<int>(at + 1);
        }
    }
    for (; s <= last; ++s) {
        if (a.HeldBy(data + s) && b.HeldBy(data + s) &&
            WindowMatchesPattern<Fold>(data + s, pattern))
            return static_cast<int>(s + 1);
    }
    return 0;
}

}  // namespace

int TKeywordBlockSearch::Find(std::string_view block, std::string_view pattern, int start,
                              bool /*continued*/) {
    const std::string_view text = SearchableText(block);
    if (text.empty() || pattern.empty() || pattern.size() > kMaxFastPattern || start == 0) return 0;
    const TSearchStart from = DecodeSearchStart(start);
    if (from.index >= text.size() || pattern.size() > text.size() - from.index) return 0;
    const std::size_t last = text.size() - pattern.size();
    return from.foldCase ? scanWindows<true>(text, pattern, from.index, last)
                         : scanWindows<false>(text, pattern, from.index, last);
}

#else

int TKeywordBlockSearch::Find(std::string_view block, std::string_view pattern, int start,
                              bool continued) {
    return continued ? FindFastAgain(skipTable_, block, pattern, start)
                     : FindFast(skipTable_, block, pattern, start);
}

#endif
