/*
 * Copies text byte by byte and turns terminal control bytes into '?'.
 */
#include "text/TerminalText.h"

std::string TerminalSafe(std::string_view text, bool keepLayout) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A C1 control is the two bytes C2 80 to C2 9F in UTF-8, and the pair becomes a single
        // '?'.
        if (byte == 0xC2 && i + 1 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += '?';
            ++i;
        } else if ((byte < 0x20 && !(keepLayout && (byte == '\n' || byte == '\t'))) ||
                   byte == 0x7F) {
            out += '?';
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}
