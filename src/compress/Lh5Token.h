#pragma once
// One LZSS token of the -lh5- encoder: a literal byte or a match, in the form the
// block writer codes it.

#include <bit>
#include <cstdint>

#include "compress/Lh5Format.h"

struct Lh5Token {
    // Symbol of the character-and-length code: 0-255 a literal byte, 256-509 a
    // match of length symbol - 253.
    std::uint16_t symbol = 0;
    // For a match, the coded distance: the match starts distance + 1 bytes back.
    std::uint16_t distance = 0;

    static Lh5Token Literal(std::uint8_t byte) { return {byte, 0}; }
    static Lh5Token Match(int length, int distance) {
        return {static_cast<std::uint16_t>(length + kLh5MatchCodeBias),
                static_cast<std::uint16_t>(distance)};
    }
    bool IsMatch() const { return symbol >= 256; }
    int MatchLength() const { return symbol - kLh5MatchCodeBias; }
};

// The position code of a coded distance: 0 for 0, otherwise its bit width p; the
// distance is then sent as p - 1 extra bits below its leading one.
inline int Lh5PositionCode(unsigned distance) {
    return std::bit_width(distance);
}
