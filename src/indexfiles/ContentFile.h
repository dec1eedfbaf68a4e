#pragma once
// IDX_CON.IDX, the content extracts of the catalogued documents, and its block
// table IDX_CON.IDY.
//
// IDX_CON.IDX: blocks at the offsets of the table, each a compressed block
// (compress/BlockHeader.h) or plain bytes, expanding to records
//   04 | record number (int32 LE) | 03 02 | extract text | 01 04
// A record's text runs from its 7-byte key to the first 01 04 after the key, so it
// holds no 01 04. (The end is looked for after the key, not inside it: a record
// number whose own bytes hold 01 04, such as 1025, still yields its text.) Our writer
// puts one pad byte before the first block, since an offset of 0 marks no block, and
// keeps extracts free of 01..04.
//
// IDX_CON.IDY: a block table (BlockTable.h), ascending, with offsets above 0,
// closed by an entry whose number is above every record number and whose offset is
// the end of the last block. A block runs from its offset to the next entry's offset.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "indexfiles/LittleEndian.h"

inline constexpr char kContentRecordStart = '\x04';
inline constexpr std::string_view kContentKeyTail{"\x03\x02", 2};
inline constexpr std::string_view kContentTextEnd{"\x01\x04", 2};
inline constexpr int kContentNumberWidth = 4;
inline constexpr std::size_t kContentKeySize = 7;

// The slice reader takes 2 off offsets above 2; the reader adds them back so that
// it reads from the block's first byte.
inline constexpr std::int64_t kContentSliceShift = 2;

// A block claiming a larger expansion is refused before it is expanded.
inline constexpr std::int64_t kMaxContentBlockBytes = std::int64_t{16} << 20;

// Written before the first block.
inline constexpr char kContentPadByte = '\0';
// Expanded record bytes after which the writer closes a block. One extract fetch
// expands one whole block: on mixed text, 8 KiB blocks store within two percent of
// what 64 KiB blocks store and expand in a seventh of the time.
inline constexpr std::size_t kContentBlockBytes = 8 * 1024;
// Longer extracts are cut to this length by the writer, so that every block stays
// far below kMaxContentBlockBytes.
inline constexpr std::size_t kMaxExtractBytes = 1 << 20;
// Written in place of the bytes 01 to 04 inside an extract.
inline constexpr char kContentControlReplacement = '?';

constexpr bool IsContentControlByte(char c) {
    return static_cast<unsigned char>(c) >= 0x01 && static_cast<unsigned char>(c) <= 0x04;
}

// A block whose header claims an expansion beyond kMaxContentBlockBytes.
class EContentBlockTooLarge : public std::runtime_error {
  public:
    explicit EContentBlockTooLarge(std::int64_t claimed)
        : std::runtime_error("Content block claims " + std::to_string(claimed) +
                             " expanded bytes, more than a block may hold") {}
};

// 04 number 03 02.
inline std::string ContentKey(std::int32_t recordNumber) {
    std::string key(1, kContentRecordStart);
    key += IntToBytes(recordNumber, kContentNumberWidth);
    key += kContentKeyTail;
    return key;
}
