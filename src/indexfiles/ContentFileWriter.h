#pragma once
// Writes IDX_CON.IDX and its block table IDX_CON.IDY (layout in ContentFile.h),
// streaming: only the records of the block being filled are held in memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "indexfiles/ContentFile.h"
#include "indexfiles/OutputFile.h"

class TContentFileWriter {
  public:
    // Creates (truncates) both files and writes the pad byte. `blockBytes` is the
    // expanded record bytes after which a block is closed. Throws EInOutError
    // (errno text and file name) when a file cannot be created.
    explicit TContentFileWriter(const std::string& idxPath,
                                std::size_t blockBytes = kContentBlockBytes);
    TContentFileWriter(const TContentFileWriter&) = delete;
    TContentFileWriter& operator=(const TContentFileWriter&) = delete;

    // Appends the record of `recordNumber`. Numbers must be strictly ascending, from
    // 0 to 2^31 - 2 (std::invalid_argument otherwise). The bytes 01 to 04 of the
    // extract are written as '?', and an extract longer than kMaxExtractBytes is cut
    // to that length. Throws std::runtime_error on a write failure and when the
    // file would pass 2^31 - 1 bytes.
    void Add(std::int32_t recordNumber, std::string_view extract);

    // Writes the last block and the closing entry (the number after the highest,
    // the end offset; an empty table when nothing was added), closes both files.
    // Further calls do nothing.
    void Finish();

  private:
    void flushBlock();

    std::string idxPath_;
    std::size_t blockBytes_;
    TOutputFile idx_;
    TOutputFile idy_;
    std::string block_;            // expanded records of the block being filled
    std::int64_t offset_ = 1;      // file offset of the next block (after the pad byte)
    std::int64_t blockFirst_ = 0;  // number of the block's first record
    std::int64_t lastNumber_ = -1;
    bool finished_ = false;
};
