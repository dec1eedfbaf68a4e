/*
 * Builds a document text as the path, a separator, the date-time and size as Number6 fields and a
 * flag byte, and parses such a text back by reading its fields from the end.
 */
#include "indexfiles/DocumentText.h"

#include "indexfiles/DocumentListFile.h"
#include "text/Number6.h"

std::string MakeDocumentText(std::string_view path, std::uint32_t dosDateTime, std::uint32_t size,
                             char flag) {
    std::string text;
    text.reserve(path.size() + kDocumentTextTrailerSize);
    text += path;
    text += kDocumentTextSeparator;
    text += EncodeNumber6(dosDateTime);
    text += EncodeNumber6(size);
    text += flag;
    // The date and size digits hold neither kind of byte.
    for (char& c : text)
        if (IsReplacedDocumentByte(c)) c = kControlByteReplacement;
    return text;
}

std::optional<TDocumentFields> ParseDocumentText(std::string_view text) {
    // Shorter texts cannot hold the two numbers and the flag.
    if (text.size() < kDocumentTextMinSize) return std::nullopt;
    // The fields are read from the tail, so a path holding the separator still parses.
    const std::string_view fields = text.substr(text.size() - kDocumentTextMinSize);
    TDocumentFields f;
    // A text that is long enough for the fields but not for the full trailer yields an empty path.
    if (text.size() >= kDocumentTextTrailerSize)
        f.path = std::string(text.substr(0, text.size() - kDocumentTextTrailerSize));
    f.dosDateTime = DecodeNumber6(fields.substr(0, kNumber6Length));
    f.size = DecodeNumber6(fields.substr(kNumber6Length, kNumber6Length));
    f.flag = fields.back();
    return f;
}
