/*
 * Reads a keyword's occurrence list from a block-split fan index. Open only records the file and
 * the width, and LoadBlockTable reads the block table. GetOccurrences loads the block holding the
 * number, opening the file lazily through dataFile, then cuts out the bytes between that number's
 * key and the next number's key. A compressed list is checked and expanded. currentBlock_ lets
 * numbers in the same block reuse data_ without another read.
 */
#include "indexfiles/TDoubleIndexer.h"

#include <algorithm>
#include <climits>
#include <limits>

#include "compress/BlockHeader.h"
#include "compress/ExpandString.h"
#include "indexfiles/BytePlanes.h"
#include "indexfiles/FileRead.h"
#include "indexfiles/LittleEndian.h"
#include "text/TextFind.h"

void TDoubleIndexer::Open(const std::string& fileName, int numberWidth) {
    Open(TIndexFileRef(fileName), numberWidth);
}

void TDoubleIndexer::Open(TIndexFileRef file, int numberWidth) {
    data_.clear();
    currentBlock_ = -1;
    file_ = std::move(file);
    open_ = {};
    opened_ = false;
    numberWidth_ = numberWidth;
}

void TDoubleIndexer::LoadBlockTable() {
    data_.clear();
    currentBlock_ = -1;
    blockTable_.Load(file_);
}

const TIndexFile& TDoubleIndexer::dataFile() {
    if (!opened_) {
        open_ = file_.Open();
        opened_ = true;
    }
    if (!open_.file) throw EInOutError(open_.error, FileName());
    return *open_.file;
}

void TDoubleIndexer::loadBlock(std::int32_t n) {
    // The hint n / kFanNumbersPerBlock - 1, floored at 0, is the table entry the scan starts from.
    const int block = blockTable_.FindBlock(
        n, static_cast<std::size_t>(std::max(n / kFanNumbersPerBlock - 1, 0)));
    if (block < 0 || block == currentBlock_) return;
    const std::vector<TBlockTableEntry>& table = blockTable_.Entries();
    const std::int64_t offset = table[block].offset;
    // The slice runs from this block's offset to the next entry's, plus kFanSliceExtra bytes; the
    // count is then clamped to the 32-bit range ReadSlice takes.
    std::int64_t count = std::int64_t{table[block + 1].offset} - offset + kFanSliceExtra;
    count = std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max());
    dataFile().ReadSlice(table[block].offset, static_cast<std::int32_t>(count), data_);
    currentBlock_ = block;
    loadedBytes_ += data_.size();
}

std::string TDoubleIndexer::GetOccurrences(std::int32_t keywordNumber) {
    loadBlock(keywordNumber);

    const int p1 = FindPlain(data_, FanKey(keywordNumber, numberWidth_), 1);
    if (p1 == 0) return {};
    const std::int64_t from = std::int64_t{p1} + 6;
    // FindPlain takes an int start, so a start beyond INT_MAX returns nothing instead of being
    // truncated.
    if (from > INT_MAX) return {};
    // Going through unsigned arithmetic makes INT32_MAX + 1 wrap to INT32_MIN rather than be
    // signed overflow.
    const auto next = static_cast<std::int32_t>(static_cast<std::uint32_t>(keywordNumber) + 1u);
    const int p2 = FindPlain(data_, FanKey(next, numberWidth_), static_cast<int>(from));
    if (p2 == 0) return {};

    // The list runs from just after the key of n (p1 + W + 4) to just before the
    // status byte (p2 - 2), 1-based; widths that make no sense give no bytes or are
    // clamped to the slice.
    const std::int64_t length = std::int64_t{p2} - p1 - numberWidth_ - 5;
    // For example, with width 4, p1 = 10 and p2 = 30 give length 11. The list spans 1-based
    // positions 18 to 28, and the status byte is data_[28], the 1-based position 29.
    if (length <= 0) return {};
    if (data_[static_cast<std::size_t>(p2) - 2] != kFanListValid) return {};
    const std::int64_t first = std::max<std::int64_t>(std::int64_t{p1} + numberWidth_ + 4, 1);
    const std::int64_t last = std::int64_t{p2} - 2;
    if (last < first) return {};
    std::string list = data_.substr(static_cast<std::size_t>(first - 1),
                                    static_cast<std::size_t>(last - first + 1));

    // A compressed list's claimed expanded size is checked before expansion. The expansion is
    // passed through MergeBytePlanes to give the plain entries that are returned.
    if (IsCompressedFanPayload(list)) {
        if (const auto header = TBlockHeader::DecodeFrom(list);
            header && list.size() > kBlockHeaderSize && header->expandedSize > kMaxFanListBytes)
            throw EFanListTooLarge(header->expandedSize);
        list = MergeBytePlanes(ExpandString(list));
    }
    return list;
}
