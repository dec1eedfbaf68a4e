#pragma once
// Fixed-width little-endian integers: the numbers inside index-file keys and the
// entries of binary lists.

#include <cstdint>
#include <string>

// The `width` lowest bytes of `value`, least significant first. Widths in use are
// 2, 3 and 4; others are clamped to 0..4.
std::string IntToBytes(std::int32_t value, int width);

// The little-endian number in the first `count` bytes at `p`: unsigned for counts
// up to 3, the full signed 32-bit value for 4, 0 for 0. Counts are clamped to
// 0..4; `count` bytes must be readable at `p`.
std::int32_t BytesToInt(const char* p, int count);
