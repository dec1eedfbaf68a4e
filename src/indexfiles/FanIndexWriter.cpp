#include "indexfiles/FanIndexWriter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "compress/CompressBlock.h"
#include "indexfiles/BlockTable.h"
#include "indexfiles/BytePlanes.h"
#include "indexfiles/IndexFileNames.h"
#include "indexfiles/LittleEndian.h"
#include "indexfiles/OutputFile.h"

namespace {

constexpr std::int64_t kMaxTableValue = std::numeric_limits<std::int32_t>::max();
// Entries tried in rotation after both storage forms of a list collided.
constexpr std::size_t kMaxRotations = 16;

std::string key(std::int64_t number, int width) {
    return FanKey(static_cast<std::int32_t>(number), width);
}

std::size_t recordSize(std::size_t payloadSize, int width) {
    return kFanKeyHead.size() + static_cast<std::size_t>(width) + kFanKeyTail.size() + payloadSize +
           1;
}

std::string compressed(std::string_view entries, TCompressMethod method) {
    return MakeBlock(SplitBytePlanes(entries), method);
}

int checkedWidth(int numberWidth) {
    if (numberWidth < 2 || numberWidth > 4)
        throw std::invalid_argument("keyword number width must be 2 to 4, not " +
                                    std::to_string(numberWidth));
    return numberWidth;
}

}  // namespace

TFanIndexWriter::TFanIndexWriter(const std::string& idxPath, int numberWidth,
                                 std::size_t blockBytes)
    : idxPath_(idxPath),
      width_(checkedWidth(numberWidth)),
      blockBytes_(blockBytes),
      idx_(idxPath),
      idy_(BlockTableName(idxPath)) {}

void TFanIndexWriter::Add(std::uint32_t keywordNumber, std::string_view entries) {
    if (finished_) throw std::logic_error("fan index already finished: " + idxPath_);
    const std::int64_t n = keywordNumber;
    if (n < nextNumber_)
        throw std::invalid_argument("keyword numbers must ascend: " + std::to_string(n) +
                                    " after " + std::to_string(nextNumber_ - 1));
    const std::int64_t limit = std::min(kMaxTableValue, (std::int64_t{1} << (8 * width_)) - 1);
    if (n >= limit)
        throw std::invalid_argument("keyword number " + std::to_string(n) +
                                    " leaves no number after it within " + std::to_string(width_) +
                                    " bytes and 2^31 - 1");
    if (entries.size() % kFanEntrySize != 0)
        throw std::invalid_argument("fan list of keyword " + std::to_string(n) + " has " +
                                    std::to_string(entries.size()) +
                                    " bytes, not whole 4-byte entries");
    if (static_cast<std::int64_t>(entries.size()) > kMaxFanListBytes)
        throw std::invalid_argument("fan list of keyword " + std::to_string(n) +
                                    " has more than 2^24 entries");

    if (nextNumber_ < 0) {
        // The reader scans the table from entry n / 100 - 1: blocks that hold no
        // record, in front of the first, keep that entry at or before the block of
        // every number from here on.
        for (std::int64_t pad = 0; pad < (n - 1) / kFanNumbersPerBlock; ++pad)
            idy_.Append(EncodeBlockTableEntry(pad * kFanNumbersPerBlock, 0));
        nextNumber_ = n;
        startBlock(n);
    }
    const std::int64_t emptyRecords = n - nextNumber_;
    if (offset_ + emptyRecords * static_cast<std::int64_t>(recordSize(0, width_)) > kMaxTableValue)
        throw std::runtime_error("fan index would exceed 2 GiB: " + idxPath_);
    for (std::int64_t skipped = nextNumber_; skipped < n; ++skipped) writeRecord(skipped, {});
    writeRecord(n, entries);
}

void TFanIndexWriter::startBlock(std::int64_t number) {
    idy_.Append(EncodeBlockTableEntry(number, offset_));
    blockFirst_ = number;
    blockSize_ = 0;
}

void TFanIndexWriter::writeRecord(std::int64_t number, std::string_view entries) {
    std::string packed;
    if (entries.size() >= kFanMinCompressedListBytes)
        packed = CompressBlock(SplitBytePlanes(entries));
    if (!IsCompressedFanPayload(packed) || packed.size() >= entries.size()) packed.clear();

    const std::size_t size = recordSize(packed.empty() ? entries.size() : packed.size(), width_);
    if (number - blockFirst_ >= kFanNumbersPerBlock ||
        (blockSize_ > 0 &&
         blockSize_ + static_cast<std::int64_t>(size) > static_cast<std::int64_t>(blockBytes_)))
        startBlock(number);

    std::string record = key(number, width_);
    record += choosePayload(number, entries, std::move(packed));
    record += kFanListValid;
    const std::int64_t end = offset_ + static_cast<std::int64_t>(record.size());
    if (end + static_cast<std::int64_t>(recordSize(0, width_)) > kMaxTableValue)
        throw std::runtime_error("fan index would exceed 2 GiB: " + idxPath_);
    idx_.Append(record);
    offset_ = end;
    blockSize_ += static_cast<std::int64_t>(record.size());
    nextNumber_ = number + 1;
}

std::string TFanIndexWriter::choosePayload(std::int64_t number, std::string_view entries,
                                           std::string packed) const {
    // A plain list that begins like a compressed one would be expanded by the reader.
    const auto plainOk = [&](std::string_view plain) {
        return !IsCompressedFanPayload(plain) && isSafe(number, plain);
    };
    if (!packed.empty()) {
        if (isSafe(number, packed)) return packed;
        if (plainOk(entries)) return std::string(entries);
    } else {
        if (plainOk(entries)) return std::string(entries);
        packed = compressed(entries, TCompressMethod::Lh5);
        if (isSafe(number, packed)) return packed;
    }
    std::string plain(entries);
    const std::size_t count = plain.size() / kFanEntrySize;
    for (std::size_t turn = 1; turn < count && turn <= kMaxRotations; ++turn) {
        std::rotate(plain.begin(), plain.begin() + kFanEntrySize, plain.end());
        if (plainOk(plain)) return plain;
        packed = compressed(plain, TCompressMethod::Lh5);
        if (isSafe(number, packed)) return packed;
    }
    throw std::runtime_error("fan list of keyword " + std::to_string(number) +
                             " holds a colliding key in every form tried: " + idxPath_);
}

// The reader looks for the key of a number m in the slice of its block, ahead of
// anything else, and for the key of m + 1 from just after the key of m. A key
// that stands in this record after its own key, or in the next key's bytes, is
// found first if its number is above `number` and can be looked for in this block
// (at most its first number + 100, the key that closes a full block). Keys that
// begin before this record end inside its own key and were checked with the
// record before, and the two bytes before a block (list end, status) start none.
bool TFanIndexWriter::isSafe(std::int64_t number, std::string_view payload) const {
    std::string window = key(number, width_);
    const std::size_t recordEnd = window.size() + payload.size() + 1;
    window += payload;
    window += kFanListValid;
    window += key(number + 1, width_);

    const std::size_t keySize = recordSize(0, width_) - 1;
    const std::int64_t highest = blockFirst_ + kFanNumbersPerBlock;
    const char* bytes = window.data();
    std::size_t at = 1;
    while (at < recordEnd) {
        const void* hit = std::memchr(bytes + at, kFanKeyHead[0], recordEnd - at);
        if (hit == nullptr) break;
        at = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes);
        if (at + keySize <= window.size() && bytes[at + 1] == kFanKeyHead[1] &&
            window.compare(at + 2 + static_cast<std::size_t>(width_), kFanKeyTail.size(),
                           kFanKeyTail) == 0) {
            const std::int64_t m = static_cast<std::uint32_t>(BytesToInt(bytes + at + 2, width_));
            if (m > number && m <= highest) return false;
        }
        ++at;
    }
    return true;
}

void TFanIndexWriter::Finish() {
    if (finished_) return;
    if (nextNumber_ >= 0) {
        idx_.Append(key(nextNumber_, width_));
        idy_.Append(EncodeBlockTableEntry(nextNumber_, offset_));
    }
    finished_ = true;
    idx_.Close();
    idy_.Close();
}
