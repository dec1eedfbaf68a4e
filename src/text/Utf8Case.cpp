/*
 * Decodes and encodes UTF-8 and folds case. A direct table covers U+0000 to U+07FF and a binary
 * search of kCaseFoldTable covers the rest. The matchers walk the text and the pattern in
 * parallel, decoding both and comparing either the folded characters or, for invalid bytes,
 * ASCII-folded bytes; they report how many text bytes a match covered.
 */
#include "text/Utf8Case.h"

#include <algorithm>
#include <array>

#include "text/AsciiCase.h"
#include "text/Utf8Tables.h"

namespace {

// Characters below U+0800 (one or two bytes) fold by direct lookup.
constexpr char32_t kDirectLimit = 0x800;

// The table is filled on the first call: ASCII lowered, every other code mapped to itself, and
// then the fold table entries below U+0800 written over it.
const std::array<char16_t, kDirectLimit>& directFolds() {
    static const std::array<char16_t, kDirectLimit> table = [] {
        std::array<char16_t, kDirectLimit> t{};
        for (char32_t c = 0; c < kDirectLimit; ++c)
            t[c] = static_cast<char16_t>(c < 0x80 ? AsciiToLower(static_cast<char>(c)) : c);
        for (std::size_t i = 0; i < kCaseFoldTableSize; ++i) {
            const TCaseFoldEntry& e = kCaseFoldTable[i];
            if (e.code < kDirectLimit) t[e.code] = static_cast<char16_t>(e.folded);
        }
        return t;
    }();
    return table;
}

// Continuation bytes have the form 10xxxxxx.
bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

}  // namespace

TUtf8Char DecodeUtf8(std::string_view text, std::size_t at) {
    const auto b0 = static_cast<unsigned char>(text[at]);
    // An ASCII byte is its own character of length 1.
    if (b0 < 0x80) return {b0, 1};
    std::size_t length;
    char32_t code;
    char32_t least;
    // C0 and C1 are left out because they could only start overlong two-byte forms.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, code = b0 & 0x1F, least = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, code = b0 & 0x0F, least = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, code = b0 & 0x07, least = 0x10000;
    } else {
        return {};
    }
    // A sequence cut off by the end of the text is invalid.
    if (text.size() - at < length) return {};
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[at + k]);
        if (!isContinuation(b)) return {};
        code = (code << 6) | (b & 0x3F);
    }
    // `least` rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
    return {code, length};
}

void AppendUtf8(std::string& out, char32_t code) {
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // U+00E9 gives C3 A9.
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string_view Utf8CharPrefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t cut = limit;
    // Only a continuation byte at `cut` can mean that the cut falls inside a character.
    if (cut > 0 && isContinuation(static_cast<unsigned char>(text[cut]))) {
        std::size_t lead = cut - 1;
        // Walks back at most three bytes to find the lead byte.
        while (lead > 0 && cut - lead < 4 && isContinuation(static_cast<unsigned char>(text[lead])))
            --lead;
        const auto c = static_cast<unsigned char>(text[lead]);
        // A continuation byte reached as `lead` counts as length 1, so the cut stays at limit.
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // For "aé" (61 C3 A9) and limit 2, the lead at 1 needs two bytes and 1 + 2 > 2, so the cut
        // moves to 1 and gives "a".
        if (length > 1 && lead + length > cut) cut = lead;
    }
    return text.substr(0, cut);
}

char32_t FoldCase(char32_t code) {
    if (code < kDirectLimit) return directFolds()[code];
    const TCaseFoldEntry* end = kCaseFoldTable + kCaseFoldTableSize;
    const TCaseFoldEntry* it = std::lower_bound(
        kCaseFoldTable, end, code, [](const TCaseFoldEntry& e, char32_t c) { return e.code < c; });
    return it != end && it->code == code ? it->folded : code;
}

// The variants are gathered without duplicates, with `code` first.
std::vector<char32_t> CaseVariants(char32_t code) {
    std::vector<char32_t> variants{code};
    const char32_t folded = FoldCase(code);
    const auto add = [&](char32_t c) {
        if (std::find(variants.begin(), variants.end(), c) == variants.end()) variants.push_back(c);
    };
    // ASCII letters get only their other ASCII case, matching FoldCase's direct table.
    if (code < 0x80) {
        if (AsciiIsLetter(static_cast<char>(code)))
            add(static_cast<char32_t>(AsciiOtherCase(static_cast<char>(code))));
        return variants;
    }
    add(folded);
    // Every fold table entry that shares the representative joins the class; this is a linear scan
    // of the whole table.
    for (std::size_t i = 0; i < kCaseFoldTableSize; ++i)
        if (kCaseFoldTable[i].folded == folded) add(kCaseFoldTable[i].code);
    return variants;
}

// Skips ASCII and invalid bytes, and stops at the first character with more than one variant.
bool HasCaseVariants(std::string_view text) {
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
        if (CaseVariants(c.code).size() > 1) return true;
        i += c.length;
    }
    return false;
}

std::string Utf8FoldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const TUtf8Char c = DecodeUtf8(text, i);
        if (c.length == 0) {
            // An invalid byte is copied as it is.
            out += text[i++];
            continue;
        }
        AppendUtf8(out, FoldCase(c.code));
        i += c.length;
    }
    return out;
}

std::size_t Utf8FoldMatch(std::string_view text, std::size_t at, std::string_view pattern,
                          bool wildcard) {
    std::size_t t = at;
    std::size_t p = 0;
    while (p < pattern.size()) {
        if (t >= text.size()) return kNoFoldMatch;
        const char pc = pattern[p];
        const char tc = text[t];
        // A wildcard consumes one text byte, even one inside a multibyte character.
        if (wildcard && pc == '?') {
            ++p, ++t;
            continue;
        }
        // When both bytes are below 0x80, the ASCII comparison is enough.
        if ((static_cast<unsigned char>(pc) | static_cast<unsigned char>(tc)) < 0x80) {
            if (!AsciiEqualFold(pc, tc)) return kNoFoldMatch;
            ++p, ++t;
            continue;
        }
        const TUtf8Char pu = DecodeUtf8(pattern, p);
        const TUtf8Char tu = DecodeUtf8(text, t);
        // If either side is invalid, the single bytes are compared and each side moves on by one.
        if (pu.length == 0 || tu.length == 0) {
            if (!AsciiEqualFold(pc, tc)) return kNoFoldMatch;
            ++p, ++t;
            continue;
        }
        // Characters of one class can have encodings of different lengths, so p and t move
        // separately. The function returns the text bytes covered.
        if (pu.code != tu.code && FoldCase(pu.code) != FoldCase(tu.code)) return kNoFoldMatch;
        p += pu.length;
        t += tu.length;
    }
    return t - at;
}

std::size_t Utf8FoldFind(std::string_view text, std::string_view pattern, std::size_t from,
                         bool wildcard, std::size_t& length) {
    // An empty pattern finds nothing here.
    if (pattern.empty()) return std::string_view::npos;
    // Every byte offset is tried, including ones inside a character. `length` is written only on a
    // match.
    for (std::size_t at = from; at < text.size(); ++at) {
        const std::size_t covered = Utf8FoldMatch(text, at, pattern, wildcard);
        if (covered != kNoFoldMatch) {
            length = covered;
            return at;
        }
    }
    return std::string_view::npos;
}
