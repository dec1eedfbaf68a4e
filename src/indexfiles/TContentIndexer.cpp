/*
 * Looks up a record's extract in a block-compressed content file. Open reads the block table.
 * LoadBlock picks the block covering a record number, reads and expands it, and keeps the
 * expansion on the shared open file; loadedStart_ remembers which block data_ holds. GetContent
 * searches that block for the record's key and returns the text up to the end marker.
 */
#include "indexfiles/TContentIndexer.h"

#include <climits>
#include <limits>
#include <memory>

#include "compress/BlockHeader.h"
#include "compress/ExpandString.h"
#include "indexfiles/FileRead.h"
#include "text/TextFind.h"

void TContentIndexer::Open(const std::string& fileName) {
    Open(TIndexFileRef(fileName));
}

void TContentIndexer::Open(TIndexFileRef file) {
    fileName_ = file.ShownName();
    blockTable_.Clear();
    data_.clear();
    loadedStart_ = -1;
    open_ = file.Open();
    if (!open_.Exists()) return;
    blockTable_.Load(file);
}

void TContentIndexer::LoadBlock(std::int32_t recordNumber) {
    std::int64_t start = -1;
    std::int64_t end = -1;
    // The start is the offset of the last entry whose first number is at most recordNumber, and
    // the end is the offset of the next entry. For example, entries (1 at 100), (50 at 900), (90
    // at 1500) give 100 to 900 for record 20.
    for (const TBlockTableEntry& entry : blockTable_.Entries()) {
        if (entry.firstNumber <= recordNumber) {
            start = entry.offset;
        } else if (start > 0) {
            end = entry.offset;
            break;
        }
    }
    if (start > 0 && start == loadedStart_) return;  // the block held already
    data_.clear();
    loadedStart_ = -1;
    if (start <= 0 || end <= 0 || !open_.Exists()) return;
    // A block past the reach of 32-bit offsets cannot be read.
    if (start + kContentSliceShift > std::numeric_limits<std::int32_t>::max()) return;

    if (!open_.file) throw EInOutError(open_.error, fileName_);
    // A file an index cache keeps open keeps its last expanded block: searches
    // that find the same words show the same extracts without expanding them.
    const auto count = static_cast<std::int32_t>(end - start);
    // The start offset goes in the high 32 bits and the byte count in the low 32, so every read of
    // the same slice finds the same kept expansion.
    const std::int64_t key = start << 32 | static_cast<std::uint32_t>(count);
    if (const std::shared_ptr<const std::string> kept = open_.file->Derived(key)) {
        data_ = *kept;
        loadedStart_ = start;
        return;
    }
    std::string block;
    open_.file->ReadSlice(static_cast<std::int32_t>(start + kContentSliceShift), count, block);
    // The size the header claims is checked before ExpandString, so an oversized block throws
    // before any expansion is made.
    if (const auto header = TBlockHeader::DecodeFrom(block);
        header && block.size() > kBlockHeaderSize && header->expandedSize > kMaxContentBlockBytes)
        throw EContentBlockTooLarge(header->expandedSize);
    data_ = ExpandString(block);
    loadedStart_ = start;
    open_.file->KeepDerived(key, data_);
}

std::string TContentIndexer::GetContent(std::int32_t recordNumber) {
    LoadBlock(recordNumber);
    if (data_.empty()) return {};
    const int p = FindPlain(data_, ContentKey(recordNumber), 1);
    if (p == 0) return {};
    // Positions from FindPlain are 1-based and 0 means not found. For example, with the key found
    // at 10 and kContentKeySize 6, the text starts at 16; an end marker at 26 gives substr(15,
    // 10).
    const std::int64_t textAt = std::int64_t{p} + static_cast<std::int64_t>(kContentKeySize);
    const int q = FindPlain(data_, kContentTextEnd, static_cast<int>(textAt));
    if (q == 0) return {};
    return data_.substr(static_cast<std::size_t>(textAt) - 1, static_cast<std::size_t>(q - textAt));
}
