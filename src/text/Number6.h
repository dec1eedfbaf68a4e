#pragma once
// The 6-character numbers of document records: six digits of the standard
// base64 alphabet ("=" is no digit), least significant first, holding a 32-bit
// value whose bytes are stored reversed. With digits d1..d6:
//   n = d1 + 64*d2 + 64^2*d3 + 64^3*d4 + 64^4*d5 + 64^5*(d6 mod 4)   (mod 2^32)
//   n |= d6 / 4                                     (only a d6 of 4 or more)
//   value = n with its four bytes in reverse order
// So "BAAAAA" is 0x01000000.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view kNumber6Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
inline constexpr std::size_t kNumber6Length = 6;

// Decodes the first 6 bytes, skipping any that are not digits; 0 when the text
// is shorter than 6 bytes.
std::uint32_t DecodeNumber6(std::string_view text);

// Six digits, the last one below 4, so that DecodeNumber6 gives `value` back.
std::string EncodeNumber6(std::uint32_t value);
