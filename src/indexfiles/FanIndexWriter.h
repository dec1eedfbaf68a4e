#pragma once
// Writes IDX_FAN.IDX and its block table IDX_FAN.IDY (layout in FanIndexFile.h),
// streaming record by record.
//
// A list is stored plain, or compressed (entries split into byte planes, then LH5)
// when that is smaller; lists under kFanMinCompressedListBytes are not tried. Before a record is
// written, its bytes and the key after it are checked for the key of any number that the reader
// might search for in them ahead of the true key; when one is there, the list is stored in another
// form: the other storage form, then its entries rotated (the engine sorts lists, so order carries
// no meaning). A plain list that would read as compressed counts as such a collision too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "indexfiles/FanIndexFile.h"
#include "indexfiles/OutputFile.h"

class TFanIndexWriter {
  public:
    // Creates (truncates) both files. `numberWidth` is W, 2 to 4; `blockBytes` the
    // record bytes after which a block is closed before it holds 100 numbers.
    // Throws std::invalid_argument for a width outside 2..4 and EInOutError
    // (errno text and file name) when a file cannot be created.
    explicit TFanIndexWriter(const std::string& idxPath, int numberWidth = kFanNumberWidth,
                             std::size_t blockBytes = kFanBlockBytes);
    TFanIndexWriter(const TFanIndexWriter&) = delete;
    TFanIndexWriter& operator=(const TFanIndexWriter&) = delete;

    // Appends the list of `keywordNumber`: plain 4-byte entries (document number,
    // 3 bytes LE; rank). Numbers must be strictly ascending; numbers skipped since
    // the previous one get empty lists. The number after it must fit W bytes and
    // 2^31 - 1, and the list must be whole entries of at most kMaxFanListBytes
    // (std::invalid_argument otherwise). Throws std::runtime_error on a write
    // failure, when the file would pass 2^31 - 1 bytes, and in the unlikely case
    // that no form of the list is free of a colliding key.
    void Add(std::uint32_t keywordNumber, std::string_view entries);

    // Writes the closing key (of the number after the highest) and the closing
    // table entry, closes both files; an empty table and file when nothing was
    // added. Further calls do nothing.
    void Finish();

  private:
    void startBlock(std::int64_t number);
    void writeRecord(std::int64_t number, std::string_view entries);
    // The payload to store for `number`, free of colliding keys: `packed` (the
    // compressed form when it is the smaller, else empty) or the plain entries
    // first, then the other form, then rotations.
    std::string choosePayload(std::int64_t number, std::string_view entries,
                              std::string packed) const;
    // True when the record of `number` with this payload, followed by the next
    // key, holds no key that would be found ahead of its true place.
    bool isSafe(std::int64_t number, std::string_view payload) const;

    std::string idxPath_;
    int width_;  // checked before the files are created
    std::size_t blockBytes_;
    TOutputFile idx_;
    TOutputFile idy_;
    std::int64_t offset_ = 0;       // file offset of the next record
    std::int64_t nextNumber_ = -1;  // number after the last record; -1 before the first
    std::int64_t blockFirst_ = 0;   // first number of the block being filled
    std::int64_t blockSize_ = 0;    // its bytes so far
    bool finished_ = false;
};
