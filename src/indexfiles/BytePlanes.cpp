/*
 * Converts 4-byte entries between planed and interleaved order. Each output starts as a copy of
 * its input, so the L % 4 trailing bytes pass through unchanged.
 */
#include "indexfiles/BytePlanes.h"

std::string MergeBytePlanes(std::string_view s) {
    const std::size_t q = s.size() / 4;
    std::string out(s);
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t i = 0; i < q; ++i) out[4 * i + k] = s[k * q + i];
    return out;
}

std::string SplitBytePlanes(std::string_view s) {
    const std::size_t q = s.size() / 4;
    std::string out(s);
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t i = 0; i < q; ++i) out[k * q + i] = s[4 * i + k];
    return out;
}
