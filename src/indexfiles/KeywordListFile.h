#pragma once
// KW_FAN.IDX, the keyword list of one catalogued medium, and its letter table KW_FAN.IDY.
//
// KW_FAN.IDX: no header; keyword records grouped in blocks, one block per first byte
// of the keywords, each record
//   01 | 04 | keyword | 03 | number (W bytes, unsigned little-endian)
// A keyword never holds a byte 01 to 04. A lookup searches the key 01 04 word 03
// (whole word) or 01 04 word (beginning) in the block of the word's first byte;
// a substring lookup searches the word alone and takes the number after the next 03.
//
// KW_FAN.IDY: text lines, ended by CR LF (a lone CR or LF also ends a line), one per
// block in file order, then closing lines:
//   letter (1 byte) | separator (1 byte, ignored) | offset of the block, in decimal
// The block of line i runs to the offset of line i+1. A lookup takes the first line
// whose letter is the word's first byte and reads from its offset to the offset of
// line i+1 (i+2 when ignoring case, after lowering the letter) plus ten; the slice
// reader takes two of those ten bytes before the block, so it sees eight bytes past
// the end. Ignoring case thus finds upper-case keywords only where the upper-case
// line directly follows the lower-case one.

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr char kKeywordRecordStart = '\x01';
inline constexpr char kKeywordTextStart = '\x04';
inline constexpr char kKeywordTextEnd = '\x03';

inline constexpr int kKeywordNumberWidth = 3;  // W used by the search engine
inline constexpr int kMinKeywordNumberWidth = 2;
inline constexpr int kMaxKeywordNumberWidth = 4;

// What a reader holds before any block is loaded, and for a letter without a line:
// it holds no record, so no key is ever found in it.
inline constexpr std::string_view kKeywordPlaceholderBlock{
    "\x04"
    "0"
    "\x01",
    3};

// Added to the end offset of a block before it is read.
inline constexpr std::int64_t kKeywordBlockReadExtra = 10;

// Letter-table lines: the letter, a separator, then the offset from this 0-based column.
inline constexpr std::size_t kLetterTableOffsetColumn = 2;
inline constexpr char kLetterTableSeparator = '=';
inline constexpr std::string_view kLetterTableLineEnd = "\r\n";

// Zero bytes that open every block the writer makes. A reader sees eight bytes
// past a block (ten past one at offset 0: the lead-in and the 01 04 of a record),
// which thus never hold keyword text that a substring lookup could match.
inline constexpr std::size_t kKeywordBlockLeadIn = 8;

// The bytes that delimit keyword records (01 to 04).
constexpr bool IsKeywordControlByte(char c) {
    return static_cast<unsigned char>(c) >= 0x01 && static_cast<unsigned char>(c) <= 0x04;
}
