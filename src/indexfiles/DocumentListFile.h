#pragma once
// DOC_FAN.IDX, the document list, and its block table DOC_FAN.IDY.
//
// DOC_FAN.IDX: document records in ascending number order, no header:
//   04 | text | 03 | number (W bytes, little-endian) | 01
// The text never holds a byte 01 to 04 (see DocumentText.h for its fields).
//
// DOC_FAN.IDY: a block table (BlockTable.h), ascending in both fields, whose
// offsets point at a block's first 04 byte; the closing entry holds the number
// after the highest and the offset of the end of the records.
//
// A reader finds a record by the first occurrence of the key 03 number 01 in a slice
// that runs from two bytes before its block to eight bytes past it, and walks back
// to the 04. A writer must therefore keep every key unique in any such slice. Texts
// hold no 03, so a false key could only start at a 03 inside a number and run on
// through "01 04", the next record's text and its "03": its last byte would have to
// be 01, which is a text byte unless that text is shorter than W-2 bytes. So texts
// free of 01..04 and at least W-2 bytes long (any text for W = 2) make keys unique.

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr char kDocumentRecordStart = '\x04';
inline constexpr char kDocumentNumberMark = '\x03';
inline constexpr char kDocumentRecordEnd = '\x01';

inline constexpr int kDocumentNumberWidth = 3;  // W used by the search engine
inline constexpr int kMinDocumentNumberWidth = 2;
inline constexpr int kMaxDocumentNumberWidth = 4;

// A block is read with its bytes plus ten: the two before it and eight after it.
inline constexpr std::int32_t kDocumentSliceExtra = 10;

// Record bytes after which the writer starts a new block. A lookup in another block
// costs one read of about this many bytes, and the key search scans the block from
// its start; the reader loads the whole table for every search. Measured on a million
// records of about 100 bytes, 4 KiB gave the cheapest lookups (random and in order)
// while the table stayed near 170 KiB; 8 KiB and more made lookups slower.
inline constexpr std::size_t kDocumentBlockBytes = 4096;

// True for the bytes that delimit records of index files (01 to 04).
constexpr bool IsRecordControlByte(char c) {
    return static_cast<unsigned char>(c) >= 0x01 && static_cast<unsigned char>(c) <= 0x04;
}

// Stands in for a control byte inside a text.
inline constexpr char kControlByteReplacement = '?';

inline void ReplaceRecordControlBytes(std::string& text) {
    for (char& c : text)
        if (IsRecordControlByte(c)) c = kControlByteReplacement;
}
