#pragma once
// Writes DOC_FAN.IDX and its block table DOC_FAN.IDY (layout in DocumentListFile.h),
// streaming: only the records of the block being filled are held in memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "indexfiles/DocumentListFile.h"
#include "indexfiles/OutputFile.h"

class TDocumentListWriter {
  public:
    // Creates (truncates) both files. `numberWidth` is W, 2 to 4; `blockBytes` is
    // the record bytes after which a block is closed (small values make many blocks).
    // Throws std::invalid_argument for a width outside 2..4 and EInOutError
    // (errno text and file name) when a file cannot be created.
    explicit TDocumentListWriter(const std::string& idxPath, int numberWidth = 3,
                                 std::size_t blockBytes = kDocumentBlockBytes);
    TDocumentListWriter(const TDocumentListWriter&) = delete;
    TDocumentListWriter& operator=(const TDocumentListWriter&) = delete;

    // Appends one record. Numbers must be strictly ascending, fit W bytes and stay
    // below 2^31 - 1, so that the closing entry fits the table (std::invalid_argument
    // otherwise). Bytes 01..04 of the text are written as '?'. A text shorter than
    // W-2 bytes (an empty one with W = 3) is refused (std::invalid_argument): the
    // bytes around it could spell the key of another number. Throws
    // EInOutError on a write failure, std::runtime_error when the file would pass
    // 2 GiB.
    void Add(std::uint32_t number, std::string_view documentText);

    // Writes the last block and the closing entry (the number after the highest,
    // the end offset; 0 and 0 for an empty list), closes both files. Further calls
    // do nothing.
    void Finish();

  private:
    void flushBlock();

    std::string idxPath_;
    int width_;  // checked before the files are created
    std::size_t blockBytes_;
    TOutputFile idx_;
    TOutputFile idy_;
    std::string block_;             // records of the block being filled
    std::int64_t blockOffset_ = 0;  // file offset of block_
    std::int64_t blockFirst_ = 0;   // number of its first record
    std::int64_t lastNumber_ = -1;
    bool finished_ = false;
};
