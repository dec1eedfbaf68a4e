/*
 * Fills a block of expanded records in memory with Add. flushBlock compresses the block and writes
 * its table entry and then its stored bytes. Finish flushes the last block and appends the closing
 * entry. The pad byte written by the constructor places the first block at offset 1, where offset_
 * starts.
 */
#include "indexfiles/ContentFileWriter.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "compress/CompressBlock.h"
#include "indexfiles/BlockTable.h"
#include "indexfiles/IndexFileNames.h"
#include "indexfiles/OutputFile.h"

namespace {

// Every stored number and offset must stay at or below this value to fit an entry.
constexpr std::int64_t kMaxTableValue = std::numeric_limits<std::int32_t>::max();

}  // namespace

TContentFileWriter::TContentFileWriter(const std::string& idxPath, std::size_t blockBytes)
    : idxPath_(idxPath), blockBytes_(blockBytes), idx_(idxPath), idy_(BlockTableName(idxPath)) {
    idx_.Append(kContentPadByte);
}

void TContentFileWriter::Add(std::int32_t recordNumber, std::string_view extract) {
    if (finished_) throw std::logic_error("content file already finished: " + idxPath_);
    const std::int64_t n = recordNumber;
    // Keeping n below the maximum leaves room for the closing entry's lastNumber_ + 1.
    if (n < 0 || n >= kMaxTableValue)
        throw std::invalid_argument("record number " + std::to_string(n) +
                                    " outside 0 to 2147483646");
    if (n <= lastNumber_)
        throw std::invalid_argument("record numbers must ascend: " + std::to_string(n) + " after " +
                                    std::to_string(lastNumber_));
    extract = extract.substr(0, std::min(extract.size(), kMaxExtractBytes));
    const std::size_t recordSize = kContentKeySize + extract.size() + kContentTextEnd.size();
    // The block is closed before the new record is added. A block therefore passes blockBytes_
    // only when one record alone is larger; with 8192 bytes, a block of 8000 and a record of 300
    // is flushed first.
    if (!block_.empty() && block_.size() + recordSize > blockBytes_) flushBlock();

    if (block_.empty()) blockFirst_ = n;
    block_ += ContentKey(recordNumber);
    // Replacement starts after the key, because the key's number bytes may legitimately hold
    // 01..04.
    const std::size_t textAt = block_.size();
    block_ += extract;
    for (std::size_t i = textAt; i < block_.size(); ++i)
        if (IsContentControlByte(block_[i])) block_[i] = kContentControlReplacement;
    block_ += kContentTextEnd;
    lastNumber_ = n;
}

void TContentFileWriter::flushBlock() {
    if (block_.empty()) return;
    const std::string stored = CompressBlock(block_);
    // The check uses the compressed size, since stored bytes are what occupy the file.
    if (offset_ + static_cast<std::int64_t>(stored.size()) > kMaxTableValue)
        throw std::runtime_error("content file would exceed 2 GiB: " + idxPath_);
    idy_.Append(EncodeBlockTableEntry(blockFirst_, offset_));
    idx_.Append(stored);
    offset_ += static_cast<std::int64_t>(stored.size());
    block_.clear();
}

void TContentFileWriter::Finish() {
    if (finished_) return;
    flushBlock();
    if (lastNumber_ >= 0) idy_.Append(EncodeBlockTableEntry(lastNumber_ + 1, offset_));
    finished_ = true;
    idx_.Close();
    idy_.Close();
}
