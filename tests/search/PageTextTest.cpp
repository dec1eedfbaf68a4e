/*
 * Checks the text helpers the result page uses: HTML escaping, percent encoding for query values,
 * and replacing every match of a string in place.
 */
#include <gtest/gtest.h>

#include <string>

#include "search/PageText.h"

// Only the five markup characters change. Backslashes and UTF-8 bytes pass unchanged.
TEST(PageText, HtmlEscapeTurnsMarkupCharactersIntoReferences) {
    EXPECT_EQ(HtmlEscape("a&b<c>\"d'e"), "a&amp;b&lt;c&gt;&quot;d&#39;e");
    EXPECT_EQ(HtmlEscape("C:\\Docs\\\xC3\xA9t\xC3\xA9.txt"), "C:\\Docs\\\xC3\xA9t\xC3\xA9.txt");
    EXPECT_EQ(HtmlEscape(""), "");
}

// Only letters, digits and "-._~" stay. Each byte of a UTF-8 sequence is encoded on its own, in
// upper-case hex.
TEST(PageText, PercentEncodeKeepsOnlyUnreservedBytes) {
    EXPECT_EQ(PercentEncode("Ab9-._~"), "Ab9-._~");
    // '+' must not survive: the form decoding reads it as a blank.
    EXPECT_EQ(PercentEncode("a b+c&d=e%\"<\xC3\xA9\x01"), "a%20b%2Bc%26d%3De%25%22%3C%C3%A9%01");
}

// ReplaceEvery edits the text in place, returns the count and goes on searching after the text it
// inserted. For "aaa", the "aa" at 0 becomes "a", the search goes on at the last 'a', and no more
// matches are found, so the count is 1. For "xAx", "AA" is never searched again, so the replacing
// ends.
TEST(PageText, ReplaceEveryNeverRescansInsertedText) {
    struct TCase {
        std::string text, find, with, expected;
        std::size_t count;
    };
    const TCase cases[] = {
        {"aaa", "aa", "a", "aa", 1},
        {"xAx", "A", "AA", "xAAx", 1},
        {"BEGIN_FILE", "BEGIN_FILE", "BEGIN_FILE BEGIN_FILE", "BEGIN_FILE BEGIN_FILE", 1},
        {"abc", "z", "y", "abc", 0},
        {"a?c", "?", "b", "abc", 1},  // no wildcard
    };
    for (const TCase& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(ReplaceEvery(text, c.find, c.with), c.count) << c.text;
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

// ASCII case is ignored in the match. "&am" is too short to match and stays.
TEST(PageText, ReplaceEveryFoldedIgnoresAsciiCase) {
    std::string text = "&AMP; &amp; &Amp; &am";
    EXPECT_EQ(ReplaceEveryFolded(text, "&amp;", "&"), 3u);
    EXPECT_EQ(text, "& & & &am");
}
