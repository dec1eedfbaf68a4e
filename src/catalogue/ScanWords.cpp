/*
 * Splits names and texts into keywords with two nested scanners over a 256-entry byte class table:
 * forEachToken cuts query words at separator bytes, and forEachPart cuts each query word into
 * parts, skipping ASCII punctuation and the UTF-8 punctuation that punctuationLength recognises.
 * NameWords collects query words, parts and e-mail addresses into a deduplicated list;
 * ContentWords streams the same pieces with part positions to a sink without storing them.
 * MarkupToWordText blanks tags and references beforehand.
 */
#include "catalogue/ScanWords.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "query/EmailAddress.h"
#include "text/AsciiCase.h"
#include "text/Utf8Accents.h"
#include "text/Utf8Case.h"

namespace {

// Byte classes, looked up per byte.
enum : std::uint8_t {
    kPartByte = 1,        // ASCII letter or digit, or a byte of 80 to FF
    kQuerySeparator = 2,  // always ends a query word
    kEmailByte = 4,       // may stand in an e-mail address
};

// Built at compile time; a byte may hold several classes, a letter being both a part byte and an
// e-mail byte. "*" is in no class: NameWords deletes it and ContentWords treats it as a separator.
constexpr std::array<std::uint8_t, 256> kClasses = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        if (AsciiIsLetter(ch) || AsciiIsDigit(ch) || c >= 0x80) t[c] |= kPartByte;
        if (c <= 0x20 || c == 0x7F) t[c] |= kQuerySeparator;
        if (AsciiIsLetter(ch) || AsciiIsDigit(ch) || ch == '-' || ch == '.' || ch == '_')
            t[c] |= kEmailByte;
    }
    for (char ch : {',', '/', '\\', ':', '@'}) t[static_cast<unsigned char>(ch)] |= kQuerySeparator;
    return t;
}();

std::uint8_t classOf(char c) {
    return kClasses[static_cast<unsigned char>(c)];
}

// The length of the UTF-8 sequence at `i` when it encodes a space or punctuation
// character that separates words in running text (no-break space, guillemets,
// the general punctuation block with its dashes, quotes and spaces, CJK
// punctuation, the byte order mark); 0 otherwise.
std::size_t punctuationLength(std::string_view text, std::size_t i) {
    // b() does no bounds check and needs i < text.size(); cont() checks that each continuation
    // byte exists, so a sequence cut by the end of the text gives 0.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const auto cont = [&](std::size_t k) { return i + k < text.size() && (b(k) & 0xC0) == 0x80; };
    if (b(0) == 0xC2 && cont(1)) {
        switch (b(1)) {
            case 0xA0:
            case 0xA1:
            case 0xA7:
            case 0xAB:
            case 0xB6:
            case 0xB7:
            case 0xBB:
            case 0xBF:
                return 2;
            default:
                return 0;
        }
    }
    if (b(0) == 0xE2 && cont(1) && cont(2)) {
        // U+2000..U+206F and U+2E00..U+2E7F
        if (b(1) == 0x80 || b(1) == 0x81 || b(1) == 0xB8 || b(1) == 0xB9) return 3;
        return 0;
    }
    if (b(0) == 0xE3 && cont(1) && cont(2) && b(1) == 0x80 && b(2) <= 0xBF) return 3;  // U+3000..
    if (b(0) == 0xEF && cont(1) && cont(2) && b(1) == 0xBB && b(2) == 0xBF) return 3;  // U+FEFF
    return 0;
}

// A "." ends a query word unless it follows a digit (number dots stay).
bool isQuerySeparator(std::string_view text, std::size_t i) {
    const char c = text[i];
    // "3.11" and "file1.txt" keep their dots, "readme.txt" splits; a dot at the very start
    // separates.
    if (c == '.') return i == 0 || !AsciiIsDigit(text[i - 1]);
    return (classOf(c) & kQuerySeparator) != 0;
}

// The e-mail address around the "@" at `at`, or empty.
std::string_view emailAt(std::string_view text, std::size_t at) {
    // Extends from the "@" over e-mail bytes both ways; a non-ASCII byte or other punctuation
    // stops the run, and a run over 100 bytes or one ContainsEmailAddress rejects gives empty.
    std::size_t begin = at, end = at + 1;
    while (begin > 0 && (classOf(text[begin - 1]) & kEmailByte)) --begin;
    while (end < text.size() && (classOf(text[end]) & kEmailByte)) ++end;
    const std::string_view run = text.substr(begin, end - begin);
    if (run.size() > 100 || !ContainsEmailAddress(run)) return {};
    return run;
}

// Calls part(begin, end) for each part of text[begin, end).
template <class Part>
void forEachPart(std::string_view text, std::size_t begin, std::size_t end, Part&& part) {
    std::size_t i = begin;
    while (i < end) {
        // A recognised punctuation sequence is skipped whole, so its continuation bytes, which are
        // part bytes, never begin a part.
        while (i < end && (!(classOf(text[i]) & kPartByte) || punctuationLength(text, i) > 0)) {
            const std::size_t p = punctuationLength(text, i);
            i += p > 0 ? p : 1;
        }
        const std::size_t start = i;
        while (i < end && (classOf(text[i]) & kPartByte) && punctuationLength(text, i) == 0) ++i;
        // "my-report_v2.doc", one query word because its dot follows a digit, gives the parts
        // "my", "report", "v2" and "doc".
        if (i > start) part(start, std::min(i, end));
    }
}

// Calls token(begin, end) for each query word of the text; `isSeparator(i)`
// decides about the byte at i.
template <class IsSeparator, class Token>
void forEachToken(std::string_view text, IsSeparator&& isSeparator, Token&& token) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSeparator(i)) ++i;
        const std::size_t start = i;
        while (i < text.size() && !isSeparator(i)) ++i;
        if (i > start) token(start, i);
    }
}

}  // namespace

std::string_view Utf8SafePrefix(std::string_view word, std::size_t limit) {
    return Utf8CharPrefix(word, limit);
}

std::vector<std::string> NameWords(std::string_view name) {
    std::vector<std::string> out;
    // Drops words outside the lengths the engine can look up and words already kept; the linear
    // search keeps the order of first appearance.
    const auto keepOne = [&](std::string word) {
        if (word.size() >= kMinSearchableWordBytes && word.size() <= kMaxSearchableWordBytes &&
            std::find(out.begin(), out.end(), word) == out.end())
            out.push_back(std::move(word));
    };
    // The accent-free spelling is computed before `word` is moved and kept right after it; an
    // empty `plain` is under the minimum length and is dropped.
    const auto keep = [&](std::string word) {
        std::string plain = HasAccents(word) ? AccentFree(word) : std::string();
        keepOne(std::move(word));
        keepOne(std::move(plain));
    };
    const auto withoutStars = [](std::string_view token) {
        std::string word;
        for (char c : token)
            if (c != '*') word += c;
        return word;
    };
    forEachToken(
        name, [&](std::size_t i) { return isQuerySeparator(name, i); },
        [&](std::size_t begin, std::size_t end) {
            keep(withoutStars(name.substr(begin, end - begin)));
            forEachPart(name, begin, end, [&](std::size_t b, std::size_t e) {
                if (e - b != end - begin) keep(std::string(name.substr(b, e - b)));
            });
        });
    // Addresses are searched in the whole name, because "@" and a "." after a letter split them
    // into several query words.
    for (std::size_t at = name.find('@'); at != std::string_view::npos;
         at = name.find('@', at + 1)) {
        const std::string_view address = emailAt(name, at);
        if (!address.empty()) keep(std::string(address));
    }
    return out;
}

void ContentWords(std::string_view text, TContentWordLimits limits, TContentWordSink& sink) {
    std::size_t position = 0;
    // Where the latest parts start, for the position of an address: an address
    // has at most 100 bytes, so at most 50 parts.
    std::array<std::size_t, 64> recentStarts{};
    const auto isSeparator = [&](std::size_t i) {
        return text[i] == '*' || isQuerySeparator(text, i);
    };
    // A word with accents is also stored without them, cut like the word itself.
    std::string plain;
    const auto plainWord = [&](std::string_view word, std::size_t at) {
        if (!HasAccents(word)) return;
        plain = AccentFree(word);
        const std::string_view cut = Utf8SafePrefix(plain, limits.maxBytes);
        if (cut.size() >= limits.minBytes) sink.Word(cut, at);
    };
    forEachToken(text, isSeparator, [&](std::size_t begin, std::size_t end) {
        const std::size_t first = position;
        std::size_t firstBegin = 0, lastEnd = 0;
        forEachPart(text, begin, end, [&](std::size_t b, std::size_t e) {
            if (position == first) firstBegin = b;
            lastEnd = e;
            recentStarts[position % recentStarts.size()] = b;
            const std::string_view whole = text.substr(b, e - b);
            const std::string_view part = Utf8SafePrefix(whole, limits.maxBytes);
            // The length test uses the uncut part, so a long part always yields its prefix; a part
            // shorter than minBytes still takes a position.
            if (e - b >= limits.minBytes && !part.empty()) {
                sink.Word(part, position);
                plainWord(whole, position);
            }
            ++position;
        });
        // Only query words of two or more parts are emitted whole: "(don't)" gives the parts "don"
        // and "t" (too short), then "don't" at the position of "don".
        if (position - first >= 2) {
            const std::size_t length = lastEnd - firstBegin;
            if (length >= limits.minBytes && length <= limits.maxBytes) {
                sink.Word(text.substr(firstBegin, length), first);
                plainWord(text.substr(firstBegin, length), first);
            }
        }
        // A query word ending right at "@" is the last one before an address; requiring a part
        // makes position - 1 valid.
        if (end < text.size() && text[end] == '@' && position > 0) {
            const std::string_view address = emailAt(text, end);
            if (!address.empty()) {
                const auto addressBegin = static_cast<std::size_t>(address.data() - text.data());
                std::size_t at = position - 1;
                while (at > 0 && position - at < recentStarts.size() &&
                       recentStarts[(at - 1) % recentStarts.size()] >= addressBegin)
                    --at;
                sink.Word(address, at);
            }
        }
    });
}

std::string MarkupToWordText(std::string_view markup) {
    std::string out;
    out.reserve(markup.size());
    const auto startsWithFold = [&](std::size_t i, std::string_view what) {
        if (markup.size() - i < what.size()) return false;
        for (std::size_t k = 0; k < what.size(); ++k)
            if (AsciiToLower(markup[i + k]) != what[k]) return false;
        return true;
    };
    const auto findFold = [&](std::size_t from, std::string_view what) {
        for (std::size_t i = from; i < markup.size(); ++i)
            if (AsciiToLower(markup[i]) == what[0] && startsWithFold(i, what)) return i;
        return markup.size();
    };
    std::size_t i = 0;
    while (i < markup.size()) {
        const char c = markup[i];
        const char next = i + 1 < markup.size() ? markup[i + 1] : ' ';
        if (c == '<' && (AsciiIsLetter(next) || next == '/' || next == '!' || next == '?')) {
            std::size_t end;
            if (startsWithFold(i, "<!--")) {
                // Searches from after "<!--", so "<!-->" is not closed by its own dashes; an
                // unclosed comment runs to the end.
                end = markup.find("-->", i + 4);
                end = end == std::string_view::npos ? markup.size() : end + 3;
            } else {
                end = markup.find('>', i + 1);
                end = end == std::string_view::npos ? markup.size() : end + 1;
                // The text of a script or style element is code, not words.
                for (std::string_view element : {"script", "style"}) {
                    const std::size_t after = i + 1 + element.size();
                    if (!startsWithFold(i + 1, element) || after >= markup.size()) continue;
                    const char follow = markup[after];
                    // The element name must end at ">" or a blank or control byte, so "<scripts>"
                    // or "<style-x>" is an ordinary tag.
                    if (follow != '>' && static_cast<unsigned char>(follow) > ' ') continue;
                    // Searches from after the opening tag; with no closing tag findFold returns
                    // the size, find gives npos and the rest of the document is dropped.
                    const std::size_t close = findFold(end, "</" + std::string(element));
                    const std::size_t closeEnd = markup.find('>', close);
                    end = closeEnd == std::string_view::npos ? markup.size() : closeEnd + 1;
                }
            }
            // A tag has at least two bytes and becomes one blank, which keeps the result no longer
            // than the input and keeps the words on either side apart.
            out += ' ';
            i = end;
            continue;
        }
        if (c == '&') {
            std::size_t k = i + 1;
            // Numeric references (&#233;, and &#x41; since x is a letter) and named ones of up to
            // 32 letters or digits become a blank when ";" closes them; otherwise the "&" is
            // copied as text.
            if (k < markup.size() && markup[k] == '#') ++k;
            const std::size_t nameStart = k;
            while (k < markup.size() && k - nameStart < 32 &&
                   (AsciiIsLetter(markup[k]) || AsciiIsDigit(markup[k])))
                ++k;
            if (k > nameStart && k < markup.size() && markup[k] == ';') {
                out += ' ';
                i = k + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}
