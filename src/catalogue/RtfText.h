#pragma once
// The text of an RTF document, read by a small reader of our own: groups,
// control words and symbols, \'hh bytes (Windows-1252), \uN characters with their
// \ucN fallbacks, \bin data; destinations that hold no text of the document
// (font and colour tables, style sheet, document info, pictures, objects, field
// instructions, every \* destination) are left out. Paragraph, line, row and
// page ends become line ends, cells and tabs blanks.

#include <cstddef>
#include <string>
#include <string_view>

// The text of `rtf` as UTF-8, at most `maxBytes` bytes. Throws std::runtime_error
// when it does not begin with "{\rtf". Damaged documents give what text they hold.
std::string RtfToText(std::string_view rtf, std::size_t maxBytes);
