/*
 * Converts 32-bit values to and from little-endian bytes, at most four.
 */
#include "indexfiles/LittleEndian.h"

#include <algorithm>

std::string IntToBytes(std::int32_t value, int width) {
    width = std::clamp(width, 0, 4);
    const auto v = static_cast<std::uint32_t>(value);
    std::string out(static_cast<std::size_t>(width), '\0');
    // For 0x010203 at width 3, the bytes are 03 02 01.
    for (int i = 0; i < width; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

std::int32_t BytesToInt(const char* p, int count) {
    count = std::clamp(count, 0, 4);
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i) v |= std::uint32_t(static_cast<unsigned char>(p[i])) << (8 * i);
    // With count 3 or less the top byte stays zero, so the result is never negative.
    return static_cast<std::int32_t>(v);
}
