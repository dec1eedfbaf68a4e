#pragma once
// Well-formed UTF-8 out of arbitrary bytes: every byte that does not begin a
// well-formed sequence (stray continuation bytes, overlong forms, surrogates,
// code points above U+10FFFF, sequences cut short) becomes one U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at bytes[pos], 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t pos);

void AppendValidUtf8(std::string& out, std::string_view bytes);

std::string ValidUtf8(std::string_view bytes);
