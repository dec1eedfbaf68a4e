/*
 * Streams document records into DOC_FAN.IDX in blocks, and writes each block's first number and
 * offset to DOC_FAN.IDY. Add checks each record, appends it to the in-memory block and flushes
 * once the block reaches blockBytes_. Finish flushes the rest and writes the closing entry. Blocks
 * are stored uncompressed, and the first one starts at offset 0.
 */
#include "indexfiles/DocumentListWriter.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "indexfiles/BlockTable.h"
#include "indexfiles/IndexFileNames.h"
#include "indexfiles/LittleEndian.h"
#include "indexfiles/OutputFile.h"

namespace {

constexpr std::int64_t kMaxTableValue = std::numeric_limits<std::int32_t>::max();

// Members are built in declaration order and width_ comes before idx_ and idy_, so a bad width
// throws before any file is created.
int checkedWidth(int numberWidth) {
    if (numberWidth < kMinDocumentNumberWidth || numberWidth > kMaxDocumentNumberWidth)
        throw std::invalid_argument("document number width must be 2 to 4, not " +
                                    std::to_string(numberWidth));
    return numberWidth;
}

}  // namespace

TDocumentListWriter::TDocumentListWriter(const std::string& idxPath, int numberWidth,
                                         std::size_t blockBytes)
    : idxPath_(idxPath),
      width_(checkedWidth(numberWidth)),
      blockBytes_(blockBytes),
      idx_(idxPath),
      idy_(BlockTableName(idxPath)) {}

void TDocumentListWriter::Add(std::uint32_t number, std::string_view documentText) {
    if (finished_) throw std::logic_error("document list already finished: " + idxPath_);
    const std::int64_t n = number;
    if (n <= lastNumber_)
        throw std::invalid_argument("document numbers must ascend: " + std::to_string(n) +
                                    " after " + std::to_string(lastNumber_));
    // Width 3 gives 2^24 = 16777216. Width 4 gives 2^32, so there the table's 2^31 - 1 is the
    // tighter limit.
    const std::int64_t limit =
        std::min<std::int64_t>(kMaxTableValue, std::int64_t{1} << (8 * width_));
    if (n >= limit)
        throw std::invalid_argument("document number " + std::to_string(n) + " does not fit " +
                                    std::to_string(width_) + " bytes");
    // Enforces the uniqueness rule for keys: W = 4 needs at least 2 text bytes, while W = 2
    // accepts an empty text.
    if (documentText.size() + 2 < static_cast<std::size_t>(width_))
        throw std::invalid_argument("document text of " + std::to_string(documentText.size()) +
                                    " bytes is too short for number width " +
                                    std::to_string(width_));

    // The record is 04, the text, 03, W number bytes and 01, which is the text plus 3 plus W.
    const std::size_t recordSize = documentText.size() + 3 + static_cast<std::size_t>(width_);
    const std::int64_t end = blockOffset_ + static_cast<std::int64_t>(block_.size()) +
                             static_cast<std::int64_t>(recordSize);
    // Leaves room for the ten bytes a reader takes around a block, so that its slice stays within
    // int32.
    if (end > kMaxTableValue - kDocumentSliceExtra)
        throw std::runtime_error("document list would exceed 2 GiB: " + idxPath_);

    if (block_.empty()) blockFirst_ = n;
    // The +1 skips the 04, so only text bytes are replaced and the markers and number bytes are
    // not.
    const std::size_t textAt = block_.size() + 1;
    block_ += kDocumentRecordStart;
    block_ += documentText;
    block_ += kDocumentNumberMark;
    block_ += IntToBytes(static_cast<std::int32_t>(number), width_);
    block_ += kDocumentRecordEnd;
    for (std::size_t i = textAt; i < textAt + documentText.size(); ++i)
        if (IsRecordControlByte(block_[i])) block_[i] = kControlByteReplacement;
    lastNumber_ = n;
    // The block is flushed after the record is added, so a block passes blockBytes_ by at most one
    // record.
    if (block_.size() >= blockBytes_) flushBlock();
}

void TDocumentListWriter::flushBlock() {
    if (block_.empty()) return;
    idy_.Append(EncodeBlockTableEntry(blockFirst_, blockOffset_));
    idx_.Append(block_);
    blockOffset_ += static_cast<std::int64_t>(block_.size());
    block_.clear();
}

void TDocumentListWriter::Finish() {
    if (finished_) return;
    flushBlock();
    idy_.Append(EncodeBlockTableEntry(lastNumber_ + 1, blockOffset_));
    finished_ = true;
    idx_.Close();
    idy_.Close();
}
