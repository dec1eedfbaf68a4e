#pragma once
// The text made of the tags of a music file or a photo: one "Label: value" line
// per tag that has a value (the file's extract shows them), and the values alone
// for its content words, so a label such as "Artist" is no word of every song.

#include <cstddef>
#include <string>
#include <string_view>

// The longest value kept of one tag, in bytes.
inline constexpr std::size_t kMaxTagValueBytes = 256;

// Appends "label: value\n" to `text` with the value made readable: well-formed
// UTF-8, control bytes as blanks, runs of blanks as one, no blanks at either end,
// at most kMaxTagValueBytes (cut between characters). Nothing for an empty value.
void AppendTagLine(std::string& text, std::string_view label, std::string_view value);

// The values of the lines AppendTagLine wrote, one per line, without their labels.
std::string TagValues(std::string_view text);
