#pragma once
// The text of a document record: the path, one separator, the packed date-time and
// the size each as a 6-character number (DecodeNumber6), and a one-byte flag.
//   path | separator | date (6) | size (6) | flag
// Only the last 13 bytes have fixed places; everything before the separator is the
// path, so a text of exactly 13 bytes has no separator and an empty path.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr char kDocumentTextSeparator = ' ';
// Separator, date, size and flag.
inline constexpr std::size_t kDocumentTextTrailerSize = 14;
// The shortest text that carries the fields: date, size and flag.
inline constexpr std::size_t kDocumentTextMinSize = 13;

struct TDocumentFields {
    std::string path;
    std::uint32_t dosDateTime = 0;
    std::uint32_t size = 0;  // the engine reads it as signed 32-bit
    char flag = 0;

    bool operator==(const TDocumentFields&) const = default;
};

// A byte of a path or flag that is stored as '?': the bytes 01 to 04, with which
// index files delimit their records, and '|', which ends the fields of the hit
// lines that carry the path and the flag.
constexpr bool IsReplacedDocumentByte(char c) {
    return (static_cast<unsigned char>(c) >= 0x01 && static_cast<unsigned char>(c) <= 0x04) ||
           c == '|';
}

// The bytes of IsReplacedDocumentByte in the path and the flag become '?', so a
// text never holds them.
std::string MakeDocumentText(std::string_view path, std::uint32_t dosDateTime, std::uint32_t size,
                             char flag);

// The fields of a record text; nullopt for a text shorter than 13 bytes.
std::optional<TDocumentFields> ParseDocumentText(std::string_view text);
