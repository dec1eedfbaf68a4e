#pragma once
// Shortening of long texts (file names, paths) for display.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kAbbreviateMaxLength = 60;

// A text of more than 60 bytes becomes its first 29 bytes, "..." and its last 31
// bytes (63 in all); shorter texts are returned unchanged. Bytes, not characters:
// a multi-byte UTF-8 sequence may be cut.
std::string AbbreviateText(std::string_view s);
