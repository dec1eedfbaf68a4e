/*
 * Tests FindText, whose pattern takes '?' wildcards and whose start's sign picks ASCII case
 * folding. It is checked with fixed cases and against NaiveFindText over every start. FindPlain,
 * which has neither feature, and the ASCII case helpers are tested too. Positions are 1-based and
 * 0 means no match.
 */
#include "text/TextFind.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include "NaiveTextFind.h"
#include "text/AsciiCase.h"

namespace {

using namespace std::string_literals;

struct FindCase {
    std::string text;
    std::string pattern;
    int start;
    int expected;
};

TEST(TextFind, FindTextCases) {
    // Only A to Z and a to z fold: bytes above 127 and the neighbours of the letters match only
    // themselves, and a '?' in the text is an ordinary byte.
    const FindCase cases[] = {
        {"abc", "b", 4, 0},        {"aBc", "b", -2, 2},       {"aBc", "b", 2, 0},
        {"xabc", "a?c", 1, 2},     {"xabc", "A?C", -1, 2},    {"abcabc", "abc", 2, 4},
        {"abcabc", "abc", -4, 4},  {"abcabc", "abc", 5, 0},  // does not fit from 5 on
        {"abcd", "cd", 3, 3},                                // fits exactly
        {"abc", "abcd", 1, 0},                               // longer than the text
        {"abc", "", 1, 0},         {"", "a", 1, 0},           {"abc", "a", 0, 0},
        {"abc", "???", 1, 1},                                  // wildcards only
        {"abc", "??", -2, 2},      {"a?c", "a?c", 1, 1},       // a literal "?" in the text
        {"abc", "?", 4, 0},        {"x\xC4y", "\xE4", -1, 0},  // bytes above 127 never fold
        {"x\xE4y", "\xE4", -1, 2}, {"[@`{", "{", -1, 4},  // neighbours of the letters do not fold
        {"abc", "a", INT_MIN, 0},  {"abc", "a", INT_MAX, 0},  {"a\0b"s, "\0b"s, 1, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindText(c.text, c.pattern, c.start), c.expected)
            << "text=\"" << c.text << "\" pattern=\"" << c.pattern << "\" start=" << c.start;
    }
}

// Small alphabets make matches, near-matches and case variants frequent; the
// second adds bytes above 127 whose bit 5 differs like a case pair's does.
TEST(TextFind, FindTextAgreesWithNaiveSearch) {
    const std::string alphabets[] = {"aAbB?", "a?\xC1\xE1Zz"};
    std::mt19937 rng(5417);
    for (const auto& alphabet : alphabets) {
        for (int round = 0; round < 4000; ++round) {
            auto randomString = [&](std::size_t len) {
                std::string s(len, ' ');
                for (char& c : s) c = alphabet[rng() % alphabet.size()];
                return s;
            };
            const std::string text = randomString(rng() % 24);
            // Pattern lengths 0 to 4 include the empty pattern, which must give 0.
            const std::string pattern = randomString(rng() % 5);
            const int n = static_cast<int>(text.size());
            // Starts from -n - 2 to n + 2 cover 0, both modes and starts past the end.
            for (int start = -n - 2; start <= n + 2; ++start) {
                ASSERT_EQ(FindText(text, pattern, start), NaiveFindText(text, pattern, start))
                    << "text=\"" << text << "\" pattern=\"" << pattern << "\" start=" << start;
            }
        }
    }
}

TEST(TextFind, FindPlainHasNoWildcardAndNoFolding) {
    // FindPlain treats '?' as a byte and never folds; a negative start gives 0 instead of
    // switching mode.
    const FindCase cases[] = {
        {"a?c", "?", 1, 2},  {"abc", "?", 1, 0}, {"ABC", "b", 1, 0},
        {"abcb", "b", 3, 4}, {"abc", "b", 0, 0}, {"abc", "b", -2, 0},
        {"abc", "c", 4, 0},  {"abc", "", 1, 0},  {"", "a", 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindPlain(c.text, c.pattern, c.start), c.expected)
            << "text=\"" << c.text << "\" pattern=\"" << c.pattern << "\" start=" << c.start;
    }
}

TEST(TextFind, AsciiCaseLeavesOtherBytesAlone) {
    // Multi-byte characters and the bytes next to the letters pass through both conversions
    // unchanged.
    const std::string mixed = "Straße Ä [az]@`{AZ}";
    EXPECT_EQ(AsciiUpperCase(mixed), "STRAßE Ä [AZ]@`{AZ}");
    EXPECT_EQ(AsciiLowerCase(mixed), "straße Ä [az]@`{az}");
    // Over all 256 byte values, exactly the 52 ASCII letters change and nothing else does.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        EXPECT_EQ(AsciiOtherCase(c) != c, letter) << b;
    }
}

}  // namespace
