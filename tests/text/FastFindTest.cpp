/*
 * Tests the skip-table searches FindFast and FindFastAgain by comparing them with FindText. A
 * start's sign picks the mode, with negative folding ASCII case, and its size is the 1-based
 * position to search from; 0 means no match. The caller owns each TSkipTable: FindFast fills one
 * and FindFastAgain continues with it. The last test also hands FindFastAgain tables made for
 * another pattern or mode. Fixed seeds make every random input repeat from run to run.
 */
#include "text/FastFind.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include "NaiveTextFind.h"
#include "text/TextFind.h"

namespace {

std::string randomString(std::mt19937& rng, std::string_view alphabet, std::size_t len) {
    std::string s(len, ' ');
    for (char& c : s) c = alphabet[rng() % alphabet.size()];
    return s;
}

// Checks FindFast and FindFastAgain against FindText for every start of both
// signs, one table per sign as a caller would keep it.
void expectSameAsFindText(const std::string& text, const std::string& pattern) {
    const int n = static_cast<int>(text.size());
    for (const int sign : {1, -1}) {
        // Filled by FindFast here and reused by each FindFastAgain below, as a caller continuing
        // one search would.
        TSkipTable table;
        ASSERT_EQ(FindFast(table, text, pattern, sign), FindText(text, pattern, sign))
            << "text=\"" << text << "\" pattern=\"" << pattern << "\" start=" << sign;
        // k reaches n + 1 so the start just past the last byte, which must give 0, is covered.
        for (int k = 1; k <= n + 1; ++k) {
            const int start = sign * k;
            const int expected = FindText(text, pattern, start);
            ASSERT_EQ(FindFastAgain(table, text, pattern, start), expected)
                << "text=\"" << text << "\" pattern=\"" << pattern << "\" start=" << start;
            // A new table per start checks FindFast alone, free of state left by earlier calls.
            TSkipTable fresh;
            ASSERT_EQ(FindFast(fresh, text, pattern, start), expected)
                << "text=\"" << text << "\" pattern=\"" << pattern << "\" start=" << start;
        }
    }
}

TEST(FastFind, EdgeCases) {
    TSkipTable table;
    EXPECT_EQ(FindFast(table, "xabc", "a?c", 1), 2);
    EXPECT_EQ(FindFast(table, "xabc", "A?C", -1), 2);
    EXPECT_EQ(FindFast(table, "xabc", "a?c", 3), 0);
    EXPECT_EQ(FindFast(table, "xabc", "a?c", 0), 0);
    EXPECT_EQ(FindFast(table, "", "a", 1), 0);
    EXPECT_EQ(FindFast(table, "abc", "", 1), 0);
    EXPECT_EQ(FindFast(table, "abc", "a", INT_MIN), 0);
    EXPECT_EQ(FindFast(table, "abc", "c", INT_MAX), 0);

    // 256 bytes is the longest pattern; one more finds nothing even where
    // FindText would.
    const std::string text = "x" + std::string(300, 'a');
    const std::string longest(256, 'a');
    // After the "x" come 300 'a's, so 256 of them first fit at 2 and, searched from 3, at 3.
    EXPECT_EQ(FindFast(table, text, longest, 1), 2);
    EXPECT_EQ(FindFastAgain(table, text, longest, 3), 3);
    const std::string tooLong(257, 'a');
    EXPECT_EQ(FindText(text, tooLong, 1), 2);
    EXPECT_EQ(FindFast(table, text, tooLong, 1), 0);
    EXPECT_EQ(FindFastAgain(table, text, tooLong, 1), 0);
}

TEST(FastFind, AgreesWithFindTextOnShortPatterns) {
    const std::string alphabets[] = {"aAbB?", "a?\xC1\xE1Zz"};
    std::mt19937 rng(20240611);
    for (const auto& alphabet : alphabets) {
        for (int round = 0; round < 6000; ++round) {
            const std::string text = randomString(rng, alphabet, rng() % 40);
            const std::string pattern = randomString(rng, alphabet, 1 + rng() % 7);
            expectSameAsFindText(text, pattern);
        }
    }
}

// Long patterns, with texts made of mutated copies of the pattern so that long
// partial matches and wildcards far from either end are exercised.
TEST(FastFind, AgreesWithFindTextOnLongPatterns) {
    const std::string alphabet = "aAbB?";
    std::mt19937 rng(777);
    for (int round = 0; round < 150; ++round) {
        // Pattern lengths run from 20 to 256; letters only, then up to two positions set to '?'.
        std::string pattern = randomString(rng, "aAbB", 20 + rng() % 237);
        for (int w = rng() % 3; w > 0; --w) pattern[rng() % pattern.size()] = '?';
        std::string text;
        while (text.size() < 2 * pattern.size()) {
            // Dropping 0 to 3 leading bytes shifts each copy's offset; up to two edits per copy
            // may put a literal '?' in the text.
            std::string copy = pattern.substr(rng() % 4);
            for (int e = rng() % 3; e > 0; --e) copy[rng() % copy.size()] = alphabet[rng() % 5];
            text += copy;
        }
        expectSameAsFindText(text, pattern);
    }
}

TEST(FastFind, TextFindMatchesNaiveSearchForPatternsNearTheLimit) {
    std::mt19937 rng(31);
    for (int round = 0; round < 50; ++round) {
        // Lengths of 250 to 256 reach FindFast's limit, so FindText itself is checked against the
        // naive rule; from 345 a 256-byte pattern still just fits in 600 bytes.
        const std::string pattern = randomString(rng, "ab?", 250 + rng() % 7);
        const std::string text = randomString(rng, "ab", 600);
        for (const int start : {1, -1, 200, -345}) {
            ASSERT_EQ(FindText(text, pattern, start), NaiveFindText(text, pattern, start));
        }
    }
}

TEST(FastFind, ContinuationsEnumerateEveryMatch) {
    const std::string text = "\1kw\2Ab\1ab\3xab\1AB\2ab";  // keyword-list-like records
    for (const int sign : {1, -1}) {
        TSkipTable table;
        std::string fast;
        std::string plain;
        // Restarting one past the last hit in the same sign lists every match: with sign 1 at 8,
        // 12 and 18, and with -1 also at 5 and 15.
        for (int p = FindFast(table, text, "ab", sign); p != 0;
             p = FindFastAgain(table, text, "ab", sign * (p + 1))) {
            fast += std::to_string(p) + " ";
        }
        for (int p = FindText(text, "ab", sign); p != 0; p = FindText(text, "ab", sign * (p + 1))) {
            plain += std::to_string(p) + " ";
        }
        EXPECT_EQ(fast, plain) << "sign " << sign;
    }
}

// A table only serves the pattern and case mode it was built for; handed
// anything else, FindFastAgain must still give FindText's answer.
TEST(FastFind, AgainWithAnotherPatternOrCaseModeStillFindsTheRightPlace) {
    const std::string text = "zzABzzabzzBA";
    TSkipTable ab;
    TSkipTable ba;
    TSkipTable folded;
    ASSERT_EQ(FindFast(ab, text, "ab", 1), 7);
    ASSERT_EQ(FindFast(ba, text, "BA", 1), 11);
    ASSERT_EQ(FindFast(folded, text, "AB", -1), 3);
    // In "zzABzzabzzBA" exact "ab" is only at 7, so from 8 there is none.
    EXPECT_EQ(FindFastAgain(ab, text, "ab", 8), 0);
    EXPECT_EQ(FindFastAgain(ab, text, "BA", 1), 11);      // other pattern
    EXPECT_EQ(FindFastAgain(ab, text, "ab", -1), 3);      // other case mode
    EXPECT_EQ(FindFastAgain(folded, text, "ab", 1), 7);   // other case mode
    // Start -4 folds and skips the "AB" at 3, leaving 7.
    EXPECT_EQ(FindFastAgain(folded, text, "aB", -4), 7);  // same pattern up to case
    EXPECT_EQ(FindFastAgain(ba, text, "ab", 1), 7);
    EXPECT_EQ(FindFastAgain(TSkipTable{}, text, "ab", 1), 7);
}

}  // namespace
