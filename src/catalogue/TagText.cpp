/*
 * Formats tag values as "Label: value" lines and strips the labels back off. AppendTagLine cleans
 * and cuts a value before appending it, and TagValues keeps what follows the first ": " of each
 * line.
 */
#include "catalogue/TagText.h"

#include "text/ValidUtf8.h"

namespace {

bool isBlank(unsigned char c) {
    // ASCII controls, the space and DEL count as blanks. Bytes from 0x80 up belong to UTF-8
    // characters and never do.
    return c <= 0x20 || c == 0x7F;
}

}  // namespace

void AppendTagLine(std::string& text, std::string_view label, std::string_view value) {
    const std::string valid = ValidUtf8(value);
    std::string clean;
    for (const char c : valid) {
        if (!isBlank(static_cast<unsigned char>(c))) {
            clean += c;
        } else if (!clean.empty() && clean.back() != ' ') {
            clean += ' ';
        }
    }
    if (!clean.empty() && clean.back() == ' ') clean.pop_back();
    if (clean.size() > kMaxTagValueBytes) {
        std::size_t end = kMaxTagValueBytes;
        while (end > 0 && (static_cast<unsigned char>(clean[end]) & 0xC0) == 0x80) --end;
        clean.resize(end);
    }
    if (clean.empty()) return;
    text += label;
    text += ": ";
    text += clean;
    text += '\n';
}

std::string TagValues(std::string_view text) {
    std::string values;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // A last line without '\n' still gets one, and a line lacking ": " is kept whole.
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (const std::size_t colon = line.find(": "); colon != std::string_view::npos)
            line.remove_prefix(colon + 2);
        values += line;
        values += '\n';
    }
    return values;
}
