/*
 * Decodes and encodes the six-digit base64 numbers. A compile-time table maps bytes to digit
 * values; decoding folds the digits in by rotation and then reverses the bytes, and encoding
 * reverses the bytes and then takes six bits per digit.
 */
#include "text/Number6.h"

#include <array>
#include <bit>

namespace {

// Bytes outside the alphabet, '=' among them, keep -1, which DecodeNumber6 skips.
constexpr std::array<std::int8_t, 256> makeDigitValues() {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (std::size_t i = 0; i < kNumber6Alphabet.size(); ++i) {
        values[static_cast<unsigned char>(kNumber6Alphabet[i])] = static_cast<std::int8_t>(i);
    }
    return values;
}

constexpr std::array<std::int8_t, 256> kDigitValues = makeDigitValues();

constexpr std::uint32_t reverseBytes(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

}  // namespace

std::uint32_t DecodeNumber6(std::string_view text) {
    if (text.size() < kNumber6Length) return 0;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < kNumber6Length; ++i) {
        const int d = kDigitValues[static_cast<unsigned char>(text[i])];
        if (d < 0) continue;
        // A skipped byte causes no rotation, so the digits after it each move down one place.
        v = std::rotr(v | static_cast<std::uint32_t>(d), 6);
    }
    // After six steps d1 has been rotated 36 bits right, and rotl 4 puts it at bit 0; the top four
    // bits of d6 wrap round to bits 0-3. For "BAAAAA", v ends as 1 and the result is 0x01000000.
    return reverseBytes(std::rotl(v, 4));
}

std::string EncodeNumber6(std::uint32_t value) {
    std::uint32_t n = reverseBytes(value);
    std::string out(kNumber6Length, 'A');
    for (std::size_t i = 0; i < kNumber6Length; ++i) {
        out[i] = kNumber6Alphabet[n & 63u];
        n >>= 6;  // the sixth digit receives the top two bits only
    }
    return out;
}
