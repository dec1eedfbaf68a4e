/*
 * Copies log text byte by byte, turning C0 controls, DEL and UTF-8 encoded C1 controls into hex
 * escapes.
 */
#include "http/LogText.h"

namespace {

void appendHex(std::string& out, unsigned char byte) {
    constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

bool isC1Continuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F;
}

}  // namespace

std::string EscapeForLog(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            appendHex(out, byte);
        } else if (byte == 0xC2 && i + 1 < text.size() &&
                   isC1Continuation(static_cast<unsigned char>(text[i + 1]))) {
            // Both bytes of a C1 pair are escaped and the index skips the second, so C2 9B becomes
            // \xC2\x9B. A C2 before any other byte stays as it is.
            appendHex(out, byte);
            appendHex(out, static_cast<unsigned char>(text[++i]));
        } else {
            out += text[i];
        }
    }
    return out;
}
