/*
 * Turns the bytes of a block table into entries, encodes single entries and finds the block that
 * holds a number. Load reads the companion table through TIndexFileRef, keeps the whole entries
 * and records whether their first numbers never descend. FindBlock uses that flag to choose
 * between a binary search and a linear scan. Clear resets the entries and the flag together.
 */
#include "indexfiles/BlockTable.h"

#include <algorithm>
#include <limits>

#include "indexfiles/FileRead.h"
#include "indexfiles/IndexFileNames.h"
#include "indexfiles/IndexSnapshot.h"
#include "indexfiles/LittleEndian.h"

std::vector<TBlockTableEntry> ParseBlockTable(std::string_view bytes) {
    // Integer division drops a partial entry: 20 bytes give 2 entries and the last 4 bytes are
    // ignored.
    std::vector<TBlockTableEntry> entries(bytes.size() / kBlockTableEntrySize);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const char* p = bytes.data() + i * kBlockTableEntrySize;
        // Bytes 0 to 3 hold the first number and bytes 4 to 7 the offset.
        entries[i] = {BytesToInt(p, 4), BytesToInt(p + 4, 4)};
    }
    return entries;
}

std::string EncodeBlockTableEntry(std::int64_t firstNumber, std::int64_t offset) {
    return IntToBytes(static_cast<std::int32_t>(firstNumber), 4) +
           IntToBytes(static_cast<std::int32_t>(offset), 4);
}

void TBlockTable::Load(const std::string& indexFileName) {
    Load(TIndexFileRef(indexFileName));
}

void TBlockTable::Load(const TIndexFileRef& indexFile) {
    std::string bytes;
    // As a whole-file read that never fails: an unreadable table is an empty one.
    if (const TIndexFileOpen table = indexFile.BlockTable().Open(); table.file) {
        try {
            // The limit is the largest int64 less one, so the whole file is read.
            bytes = table.file->ReadAll(std::numeric_limits<std::int64_t>::max() - 1);
        } catch (const std::exception&) {
            bytes.clear();
        }
    }
    entries_ = ParseBlockTable(bytes);
    // With a strict < comparator, equal neighbours still count as sorted, so duplicate first
    // numbers keep the binary path.
    nonDescending_ = std::is_sorted(entries_.begin(), entries_.end(),
                                    [](const TBlockTableEntry& a, const TBlockTableEntry& b) {
                                        return a.firstNumber < b.firstNumber;
                                    });
}

void TBlockTable::Clear() {
    entries_.clear();
    nonDescending_ = true;
}

// When the first numbers never descend, the blocks' ranges are disjoint, so a
// binary search over the whole table finds the only candidate, which counts if it
// is not before `start`.
int TBlockTable::FindBlock(std::int32_t n, std::size_t start) const {
    const std::size_t count = entries_.size();
    // A lone entry only closes and opens no block, so a table of fewer than two entries holds no
    // block.
    if (count < 2) return -1;
    if (nonDescending_) {
        const auto above = std::upper_bound(
            entries_.begin(), entries_.end(), n,
            [](std::int32_t v, const TBlockTableEntry& e) { return v < e.firstNumber; });
        // At begin, n is below every first number; at end, n is at or past the closing entry's
        // number.
        if (above == entries_.begin() || above == entries_.end()) return -1;
        const std::size_t block = static_cast<std::size_t>(above - entries_.begin()) - 1;
        return block >= start ? static_cast<int>(block) : -1;
    }
    // The bound i + 1 < count keeps the closing entry from opening a block.
    for (std::size_t i = start; i + 1 < count; ++i) {
        if (entries_[i].firstNumber <= n && n < entries_[i + 1].firstNumber)
            return static_cast<int>(i);
    }
    return -1;
}
