/*
 * Tests MatchMask, which reports whether a mask covers the start of a text, optionally folding
 * ASCII case only. In masks, '?' takes any one byte, '@' a letter and '#' a digit. '$' takes 'z'
 * and '9' but not '_', and '~' rejects a space yet accepts '!' and a high byte. '*' takes any run,
 * also with several stars. An empty mask never matches, and an empty text fails even "*" and "?".
 */
#include "query/MatchMask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct MaskCase {
    std::string text;
    std::string mask;
    bool foldCase;
    bool expected;
};

TEST(MatchMask, Cases) {
    const MaskCase cases[] = {
        // The mask only has to cover a prefix of the text.
        {".TXT|", ".TX", false, true},
        {".TXT|", ".TXT|X", false, false},
        {".TXT|", ".T*", false, true},
        {".TXT|", "", false, false},
        {"", "*", false, false},
        {".TXT|", ".txt", false, false},
        {".TXT|", ".txt", true, true},
        {"\xC4", "\xE4", true, false},  // only ASCII letters fold
        // Classes.
        {"A1", "@#", false, true},
        {"A ", "@~", false, false},
        {"A!", "@~", false, true},
        {"A\xE9", "@~", false, true},
        {"a", "#", false, false},
        {"7", "@", false, false},
        {"z9", "$$", false, true},
        {"_", "$", false, false},
        {"x", "?", false, true},
        {"", "?", false, false},
        {"ab", "???", false, false},
        // Stars.
        {"report.txt|", "*.txt", false, true},
        {"a.b.txt|", "*.txt|", false, true},
        {"a.b.txt|", "*.doc", false, false},
        {"abc", "*", false, true},
        {"abc", "a*", false, true},
        {"abc", "*d", false, false},
        {"abc", "a*c*", false, true},
        {"abcbd", "a*b?", false, true},
        {"aXbYc", "a*b*c", false, true},
        {"aXbYd", "a*b*c", false, false},
        {"ab", "a**b", false, true},
        {"abab", "*bab", false, true},
    };
    for (const auto& c : cases) {
        // The message prints all three inputs, because one failing row is otherwise
        // indistinguishable from the others.
        EXPECT_EQ(MatchMask(c.text, c.mask, c.foldCase), c.expected)
            << "text=\"" << c.text << "\" mask=\"" << c.mask << "\" fold=" << c.foldCase;
    }
}

// A 5000-byte run of 'a' makes the star masks try many split points before failing. The second
// mask is one byte longer than the text, and the last case succeeds only at its final byte.
TEST(MatchMask, FailingStarsEndOnLongTexts) {
    const std::string text(5000, 'a');
    EXPECT_FALSE(MatchMask(text, "*a*b", false));
    EXPECT_FALSE(MatchMask(text, "*" + std::string(5001, 'a'), false));
    EXPECT_TRUE(MatchMask(text + "b", "*a*b", false));
}

}  // namespace
