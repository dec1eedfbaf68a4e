/*
 * Maps Latin and Greek letters with marks to plain spellings. One walker decodes the UTF-8
 * characters, looks each one up in the sorted accent table, and hands the hits to callbacks that
 * either test for an accent, rebuild the text, or compare it with a word.
 */
#include "text/Utf8Accents.h"

#include <algorithm>

#include "text/Utf8Case.h"
#include "text/Utf8Tables.h"

namespace {

// The plain spelling of a character, or nullptr when it has none.
const char* plainSpelling(char32_t code) {
    const TAccentEntry* end = kAccentTable + kAccentTableSize;
    // The binary search relies on kAccentTable being sorted by code point.
    const TAccentEntry* it = std::lower_bound(
        kAccentTable, end, code, [](const TAccentEntry& e, char32_t c) { return e.code < c; });
    return it != end && it->code == code ? it->plain : nullptr;
}

// Calls visit(begin, length, plain) for each character with a plain spelling.
template <class Visit>
void forEachAccented(std::string_view text, Visit&& visit) {
    for (std::size_t i = 0; i < text.size();) {
        // ASCII bytes have no entry in the table, so they are stepped over without decoding.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const TUtf8Char c = DecodeUtf8(text, i);
        // An invalid byte moves on by one, so a character that follows it is still found.
        if (c.length == 0) {
            ++i;
            continue;
        }
        if (const char* plain = plainSpelling(c.code)) {
            // A visitor that returns false ends the walk early.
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
        // The first hit is enough, so the walk stops there.
        return false;
    });
    return found;
}

std::string AccentFree(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    forEachAccented(text, [&](std::size_t begin, std::size_t length, const char* plain) {
        // Copies the unchanged bytes between the last hit and this one.
        out.append(text.substr(copied, begin - copied));
        out += plain;
        copied = begin + length;
        return true;
    });
    out.append(text.substr(copied));
    return out;
}

std::size_t AccentFreeMatch(std::string_view text, std::size_t at, std::string_view word,
                            bool foldCase) {
    std::size_t t = at;
    std::size_t p = 0;
    while (p < word.size()) {
        if (t >= text.size()) return kNoFoldMatch;
        const TUtf8Char c =
            static_cast<unsigned char>(text[t]) >= 0x80 ? DecodeUtf8(text, t) : TUtf8Char{};
        if (const char* plain = c.length != 0 ? plainSpelling(c.code) : nullptr) {
            const std::string_view spelling(plain);
            std::size_t covered = kNoFoldMatch;
            if (foldCase) {
                // The word is the text side here, so the result counts word bytes. "?" gets no
                // wildcard treatment against a spelling.
                covered = Utf8FoldMatch(word, p, spelling, false);
            } else if (word.substr(p, spelling.size()) == spelling) {
                covered = spelling.size();
            }
            if (covered == kNoFoldMatch) return kNoFoldMatch;
            p += covered;
            t += c.length;
            continue;
        }
        // One character of the word, compared as the plain matchers compare it.
        const TUtf8Char w = DecodeUtf8(word, p);
        const std::string_view one = word.substr(p, w.length == 0 ? 1 : w.length);
        std::size_t covered = kNoFoldMatch;
        if (foldCase) {
            covered = Utf8FoldMatch(text, t, one, true);
        } else if (one == "?" || text.substr(t, one.size()) == one) {
            covered = one.size();
        }
        if (covered == kNoFoldMatch) return kNoFoldMatch;
        p += one.size();
        // `t` moves by the text bytes covered, which can differ from the word bytes when two cases
        // have encodings of different lengths. Likewise, "é" (two bytes) matching "e" moves t by 2
        // and p by 1.
        t += covered;
    }
    return t - at;
}
