#include "text/Utf8Accents.h"

#include <algorithm>

#include "text/Utf8Case.h"
#include "text/Utf8Tables.h"

namespace {

// The plain spelling of a character, or nullptr when it has none.
const char* plainSpelling(char32_t code) {
    const TAccentEntry* end = kAccentTable + kAccentTableSize;
    const TAccentEntry* it = std::lower_bound(
        kAccentTable, end, code, [](const TAccentEntry& e, char32_t c) { return e.code < c; });
    return it != end && it->code == code ? it->plain : nullptr;
}

// Calls visit(begin, length, plain) for each character with a plain spelling.
template <class Visit>
void forEachAccented(std::string_view text, Visit&& visit) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const TUtf8Char c = DecodeUtf8(text, i);
        if (c.length == 0) {
            ++i;
            continue;
        }
        if (const char* plain = plainSpelling(c.code)) {
            if (!visit(i, c.length, plain)) return;
        }
        i += c.length;
    }
}

}  // namespace

bool HasAccents(std::string_view text) {
    bool found = false;
    forEachAccented(text, [&](std::size_t, std::size_t, const char*) {
        found = true;
        return false;
    });
    return found;
}

std::string AccentFree(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    forEachAccented(text, [&](std::size_t begin, std::size_t length, const char* plain) {
        out.append(text.substr(copied, begin - copied));
        out += plain;
        copied = begin + length;
        return true;
    });
    out.append(text.substr(copied));
    return out;
}
