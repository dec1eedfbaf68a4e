/*
 * Checks UTF-8 sequences strictly and copies bytes, putting kReplacementCharacter in place of each
 * byte that starts no valid sequence.
 */
#include "text/ValidUtf8.h"

std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t pos) {
    // A position at or past the end has no sequence, so the result is 0.
    if (pos >= bytes.size()) return 0;
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byteAt(pos);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // Bounds of the first continuation byte exclude overlong forms, surrogates
    // and code points past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A truncated sequence is invalid.
    if (bytes.size() - pos < length) return 0;
    if (byteAt(pos + 1) < low || byteAt(pos + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        // Past the first continuation byte, only the 10xxxxxx form is checked.
        if ((byteAt(pos + i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

void AppendValidUtf8(std::string& out, std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t length = Utf8SequenceLength(bytes, pos);
        // Each bad byte is replaced on its own and scanning resumes at the next byte. A truncated
        // E2 82 at the end gives two replacement characters.
        if (length == 0) {
            out += kReplacementCharacter;
            ++pos;
        } else {
            out.append(bytes.substr(pos, length));
            pos += length;
        }
    }
}

std::string ValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    AppendValidUtf8(out, bytes);
    return out;
}
