#pragma once
// The block table of an index file, kept in its companion .IDY: 8-byte entries,
// no header,
//   first number of the block (int32 LE) | offset of the block (int32 LE)
// Block i holds the numbers first(i) <= n < first(i+1). The last entry opens no
// block: it closes the one before with a number above every number of the file and
// the offset where that block ends. What an offset points at, and which blocks a
// reader considers, belong to each file (see its header).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TIndexFileRef;

struct TBlockTableEntry {
    std::int32_t firstNumber = 0;
    std::int32_t offset = 0;

    bool operator==(const TBlockTableEntry&) const = default;
};

inline constexpr std::size_t kBlockTableEntrySize = 8;

// The whole entries of `bytes`; a partial entry at the end is ignored.
std::vector<TBlockTableEntry> ParseBlockTable(std::string_view bytes);

// The 8 bytes of one entry. Each value is stored as its low 32 bits: writers keep
// numbers and offsets below 2^31.
std::string EncodeBlockTableEntry(std::int64_t firstNumber, std::int64_t offset);

class TBlockTable {
  public:
    // Replaces the entries with those of the companion .IDY of `indexFileName`;
    // a missing or short file gives an empty table. Never throws.
    void Load(const std::string& indexFileName);
    // The same for the companion of an index file given by reference.
    void Load(const TIndexFileRef& indexFile);
    void Clear();

    const std::vector<TBlockTableEntry>& Entries() const { return entries_; }

    // The first i >= `start` with first(i) <= n < first(i+1), or -1.
    int FindBlock(std::int32_t n, std::size_t start = 0) const;

  private:
    std::vector<TBlockTableEntry> entries_;
    bool nonDescending_ = true;  // allows a binary search with the same result
};
