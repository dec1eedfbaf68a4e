#pragma once
// The records of a loaded keyword-list window (layout in KeywordListFile.h)
// sorted by keyword, so a lookup bisects instead of scanning the window. Made
// for keyword lists held in memory (an index cache's), which many searches read.
//
// A table finds exactly the positions the block search (KeywordBlockSearch.h)
// finds for the key 01 04 word [03], in the same order, for any bytes, damaged
// windows included: every 01 04 pair of the window is an entry, its keyword the
// bytes after it up to the next byte 01 to 04. A word holding "?" or a byte 01
// to 04 can match elsewhere and is left to the block search (Handles).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

class TKeywordRecordTable {
  public:
    // `fold`: keywords compare with ASCII letter case folded, as a search with a
    // negative start does.
    TKeywordRecordTable(std::string_view window, bool fold);

    // Whether Matches gives what the block search gives for `word`.
    static bool Handles(std::string_view word);

    // The 1-based positions in `window` (the one the table was made of) where
    // the key 01 04 word, followed by 03 unless `prefix`, starts; ascending.
    std::vector<int> Matches(std::string_view window, std::string_view word, bool prefix) const;

    std::size_t Bytes() const {
        return entries_.capacity() * sizeof(TEntry) + filter_.capacity() * sizeof(std::uint64_t);
    }

  private:
    struct TEntry {
        std::uint32_t at;      // 0-based position of the 01
        std::uint32_t length;  // keyword bytes after the 04
        bool closed;           // the keyword is followed by 03
    };

    // Whether a keyword may begin with `word`.
    bool mayBegin(std::string_view word) const;

    std::vector<TEntry> entries_;
    // One bit per hash of the first 3 and the first 6 bytes of the keywords that
    // long: most words are in no block, and a lookup of one then reads one bit
    // where a bisection would read a dozen places spread over the list.
    std::vector<std::uint64_t> filter_;
    int filterShift_ = 64;
    bool fold_;
};

// The tables of the windows of one keyword list held as bytes, each made when
// first asked for and kept with the list. Safe from any thread.
class TKeywordRecordTables {
  public:
    explicit TKeywordRecordTables(std::shared_ptr<const std::string> list);

    // The table of `window` in the case mode, which lives as long as this object;
    // null when `window` is not a slice of this list.
    const TKeywordRecordTable* For(std::string_view window, bool fold);

  private:
    using TKey = std::tuple<std::size_t, std::size_t, bool>;

    std::shared_ptr<const std::string> list_;
    std::mutex mutex_;
    // Sorted by key: one block of memory to look through (a list has a few
    // dozen windows at most), where a tree would take a memory wait per level.
    std::vector<std::pair<TKey, std::unique_ptr<const TKeywordRecordTable>>> tables_;
};
