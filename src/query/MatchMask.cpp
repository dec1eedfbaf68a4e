/*
 * Compares text with a mask from the first byte: '?' takes any byte, '#' a digit, '@' a letter,
 * '$' either, '~' a byte that is no blank, digit or letter, '*' any run including none, and any
 * other byte itself, case-folded when asked.
 */
#include "query/MatchMask.h"

#include "text/AsciiCase.h"

namespace {

bool maskByteMatches(char maskByte, char c, bool foldCase) {
    switch (maskByte) {
        case '?':
            return true;
        case '#':
            return AsciiIsDigit(c);
        case '@':
            return AsciiIsLetter(c);
        case '$':
            return AsciiIsLetter(c) || AsciiIsDigit(c);
        case '~':
            return c != ' ' && !AsciiIsDigit(c) && !AsciiIsLetter(c);
        default:
            return foldCase ? AsciiEqualFold(maskByte, c) : maskByte == c;
    }
}

}  // namespace

bool MatchMask(std::string_view text, std::string_view mask, bool foldCase) {
    if (text.empty() || mask.empty()) return false;
    std::size_t t = 0;
    std::size_t m = 0;
    // Only the last "*" is ever retried: the mask resumes after it and the star
    // swallows one more text byte per retry.
    bool seenStar = false;
    std::size_t afterStar = 0;
    std::size_t starText = 0;
    while (m < mask.size()) {
        const char k = mask[m];
        if (k == '*') {
            seenStar = true;
            afterStar = ++m;
            starText = t;
            continue;
        }
        if (t < text.size() && maskByteMatches(k, text[t], foldCase)) {
            ++t;
            ++m;
            continue;
        }
        // On a mismatch the last star takes one more byte and the mask resumes after it: "a*c" on
        // "abbc" retries at each 'b', then matches 'c'. Without a star, or once it holds all
        // remaining text, the match fails.
        if (!seenStar || starText >= text.size()) return false;
        t = ++starText;
        m = afterStar;
    }
    return true;
}
