/*
 * Indexes every 01 04 pair of one keyword-list window in key order, and answers whole-word and
 * prefix lookups by bisecting that index rather than scanning the bytes. The constructor collects
 * the entries, sorts them by key (folded on request, ties by position) and sets a bit filter from
 * hashes of each keyword's first 3 and 6 bytes. Matches first asks the filter, then bisects over
 * the keys cut to the word's length, then keeps the entries of the right length and closing 03.
 * Entries hold only offsets, so Matches must be given the window the table was built from.
 * TKeywordRecordTables builds one table per slice and case mode on first request, under a mutex.
 */
#include "indexfiles/KeywordRecordTable.h"

#include <algorithm>
#include <climits>
#include <functional>

#include "indexfiles/KeywordListFile.h"
#include "text/AsciiCase.h"
#include "text/SearchStart.h"

namespace {

unsigned char keyByte(char c, bool fold) {
    // The result is unsigned, so bytes from 0x80 up order after ASCII, as the block sort does.
    return static_cast<unsigned char>(fold ? AsciiToLower(c) : c);
}

// <0, 0 or >0 as `a` sorts before, with or after `b`, bytes unsigned.
int compareKeys(std::string_view a, std::string_view b, bool fold) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = keyByte(a[i], fold);
        const unsigned char y = keyByte(b[i], fold);
        if (x != y) return x < y ? -1 : 1;
    }
    // On equal common bytes the shorter key sorts first: "ab" before "abc".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The filter holds the heads of keywords of these lengths, the longest that fit:
// a word is looked up by its longest head.
constexpr std::size_t kFilterHeads[] = {6, 3};
// Filter bits per keyword, and the fewest bits.
constexpr std::size_t kFilterBitsPerKey = 32;
constexpr int kLeastFilterBitsLog2 = 8;

// Length 8 gives head 6, length 4 gives head 3, and length 2 gives 0, which means the filter
// cannot be asked.
std::size_t filterHead(std::size_t length) {
    for (const std::size_t head : kFilterHeads) {
        if (length >= head) return head;
    }
    return 0;
}

std::uint64_t filterHash(std::string_view head, bool fold) {
    // The head's length is packed in with its bytes, so heads of different lengths hash apart. A
    // 6-byte head plus its length fits in 64 bits before the multiply spreads them.
    std::uint64_t v = head.size();
    for (const char c : head) v = v << 8 | keyByte(c, fold);
    return v * 0x9E3779B97F4A7C15ULL;
}

}  // namespace

TKeywordRecordTable::TKeywordRecordTable(std::string_view window, bool fold) : fold_(fold) {
    // Matches takes the same view, so entry positions index the same bytes in both.
    window = SearchableText(window);
    for (std::size_t at = window.find("\x01\x04", 0, 2); at != std::string_view::npos;
         at = window.find("\x01\x04", at + 1, 2)) {
        std::size_t end = at + 2;
        while (end < window.size() && !IsKeywordControlByte(window[end])) ++end;
        // A keyword runs to the next byte from 01 to 04 or to the window's end. It counts as
        // closed only when that byte is 03.
        entries_.push_back({static_cast<std::uint32_t>(at),
                            static_cast<std::uint32_t>(end - at - 2),
                            end < window.size() && window[end] == kKeywordTextEnd});
    }
    const auto keyOf = [window](const TEntry& e) { return window.substr(e.at + 2, e.length); };
    std::sort(entries_.begin(), entries_.end(), [&](const TEntry& a, const TEntry& b) {
        const int order = compareKeys(keyOf(a), keyOf(b), fold_);
        // Equal keys keep their order in the window.
        return order != 0 ? order < 0 : a.at < b.at;
    });
    entries_.shrink_to_fit();
    // The smallest power of two of at least 32 bits per entry, and never below 256. For 20
    // entries, 640 needs 1024 bits: bitsLog2 10, shift 54, 16 words.
    int bitsLog2 = kLeastFilterBitsLog2;
    while ((std::size_t{1} << bitsLog2) < entries_.size() * kFilterBitsPerKey) ++bitsLog2;
    filterShift_ = 64 - bitsLog2;
    filter_.assign((std::size_t{1} << bitsLog2) / 64, 0);
    for (const TEntry& e : entries_) {
        for (const std::size_t head : kFilterHeads) {
            // A 4-byte keyword sets only its 3-byte head's bit.
            if (e.length < head) continue;
            const std::uint64_t bit = filterHash(keyOf(e).substr(0, head), fold_) >> filterShift_;
            filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
        }
    }
}

bool TKeywordRecordTable::mayBegin(std::string_view word) const {
    const std::size_t head = filterHead(word.size());
    // Words under 3 bytes cannot be ruled out.
    if (head == 0) return true;
    // A word of 8 bytes tests its 6-byte head, whose bit every keyword of at least 6 bytes
    // beginning with the word has set.
    const std::uint64_t bit = filterHash(word.substr(0, head), fold_) >> filterShift_;
    return (filter_[bit / 64] >> (bit % 64) & 1) != 0;
}

bool TKeywordRecordTable::Handles(std::string_view word) {
    // An empty word is refused as well.
    return !word.empty() && std::none_of(word.begin(), word.end(), [](char c) {
        return c == kPatternWildcard || IsKeywordControlByte(c);
    });
}

std::vector<int> TKeywordRecordTable::Matches(std::string_view window, std::string_view word,
                                              bool prefix) const {
    if (!mayBegin(word)) return {};
    window = SearchableText(window);
    // Keywords that begin with the word sort together: bisect on their first
    // word.size() bytes.
    const auto headOf = [&](const TEntry& e) {
        // Cutting each key to the word's length makes every key that begins with the word compare
        // equal to it. The full-key sort keeps those cut keys ordered, so the bounds below form
        // one range.
        return window.substr(e.at + 2, std::min<std::size_t>(e.length, word.size()));
    };
    const auto below = [&](const TEntry& e, std::string_view w) {
        return compareKeys(headOf(e), w, fold_) < 0;
    };
    const auto above = [&](std::string_view w, const TEntry& e) {
        return compareKeys(w, headOf(e), fold_) < 0;
    };
    const auto first = std::lower_bound(entries_.begin(), entries_.end(), word, below);
    const auto last = std::upper_bound(first, entries_.end(), word, above);
    std::vector<int> positions;
    for (auto e = first; e != last; ++e) {
        // Equal heads of a shorter keyword are only a part of the word.
        if (e->length < word.size()) continue;
        // A whole-word match needs the exact length and the closing 03.
        if (!prefix && (e->length != word.size() || !e->closed)) continue;
        positions.push_back(static_cast<int>(e->at) + 1);
    }
    // In key order, folded matches such as "Cat" and "cat" interleave by position. Sorting
    // restores the window order.
    std::sort(positions.begin(), positions.end());
    return positions;
}

TKeywordRecordTables::TKeywordRecordTables(std::shared_ptr<const std::string> list)
    : list_(std::move(list)) {}

const TKeywordRecordTable* TKeywordRecordTables::For(std::string_view window, bool fold) {
    // std::less gives a total order even for pointers into different objects.
    const std::less<const char*> before;
    const char* const begin = list_->data();
    const char* const end = begin + list_->size();
    // The window must lie wholly inside the list, including its last byte.
    if (window.empty() || before(window.data(), begin) || before(end, window.data()) ||
        static_cast<std::size_t>(end - window.data()) < window.size())
        return nullptr;
    const TKey key(static_cast<std::size_t>(window.data() - begin), window.size(), fold);
    const std::lock_guard lock(mutex_);
    auto it = std::lower_bound(tables_.begin(), tables_.end(), key,
                               [](const auto& entry, const TKey& k) { return entry.first < k; });
    // tables_ stays sorted because each new table is placed at its lower_bound. The vector moves
    // only the unique_ptrs, so returned table pointers stay valid.
    if (it == tables_.end() || it->first != key)
        it = tables_.emplace(it, key, std::make_unique<const TKeywordRecordTable>(window, fold));
    return it->second.get();
}
