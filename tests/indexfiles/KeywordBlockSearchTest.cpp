// The keyword reader's block search against the skip-table search it replaces:
// the same positions for the same block, pattern and start, in both case modes.
#include "indexfiles/KeywordBlockSearch.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include "text/FastFind.h"

namespace {

// What the reader got before: a fresh table per search.
int skipTableFind(std::string_view block, std::string_view pattern, int start) {
    // The table is a fresh local for each call, so nothing from an earlier search can carry over
    // into this one.
    TSkipTable table;
    return FindFast(table, block, pattern, start);
}

// 48 bytes: the 16-byte groups start at 0, 16 and 32.
const std::string kBlock48 = "0123456789abcdeFGHIJ" + std::string(20, '.') + "wxyz\x80\xC3\xA9\xFF";

// Start is 1-based and its sign picks the mode: positive is case-sensitive, negative folds ASCII
// case. A hit returns a 1-based position and a miss returns 0. For example, "deFGH" sits at byte
// index 13 of kBlock48, so it comes back as 14. A '?' in the pattern matches any byte. Patterns of
// up to 256 bytes are searched.
TEST(KeywordBlockSearch, EdgeCases) {
    const std::string over256(257, 'k');
    const std::string just256(256, 'k');
    const struct {
        const char* what;
        std::string block;
        std::string pattern;
        int start;
        int expected;
    } cases[] = {
        {"at the block start", kBlock48, "012", 1, 1},
        {"at the block end", kBlock48, "\xC3\xA9\xFF", 1, 46},
        {"last byte alone", kBlock48, "\xFF", 1, 48},
        {"crossing from the first group into the second", kBlock48, "deFGH", 1, 14},
        {"window starting in the last lane of a group", kBlock48, "FGHIJ", 1, 16},
        {"window starting in the first lane of a group", kBlock48, "GHIJ", 1, 17},
        {"in the tail past the last whole group", kBlock48, "z\x80", 1, 44},
        {"pattern as long as the block", kBlock48, kBlock48, 1, 1},
        {"pattern longer than the block", "abc", "abcd", 1, 0},
        {"one byte, case-sensitive", kBlock48, "f", 1, 0},
        {"one byte, folded", kBlock48, "f", -1, 16},
        {"folded upper-case pattern", kBlock48, "ABCDE", -1, 11},
        {"folded mixed case", kBlock48, "eFgHi", -1, 15},
        {"case-sensitive miss of another case", kBlock48, "fghij", 1, 0},
        {"start past the match", kBlock48, "012", 2, 0},
        {"start on the match", kBlock48, "wxyz", 41, 41},
        {"folded start past the match", kBlock48, "wxyz", -42, 0},
        {"'?' first", kBlock48, "?123", 1, 1},
        {"'?' first, folded", kBlock48, "?fG", -1, 15},
        {"'?' last", kBlock48, "IJ?", 1, 19},
        {"'?' at both ends", kBlock48, "?xy?", 1, 41},
        {"'?' only: the start itself", kBlock48, "???", 30, 30},
        {"'?' only, no room from the start", kBlock48, "???", 47, 0},
        {"'?' matches a byte from 0x80 up", kBlock48, "z?\xC3", 1, 44},
        {"bytes from 0x80 up are not folded", kBlock48, "\xE3\xA9", -1, 0},
        {"0xC1 is not the other case of 0xE1", "x\xC1y", "\xE1", -1, 0},
        {"'[' is not the other case of '{'", "x{y", "[", -1, 0},
        {"'@' is not the other case of '`'", "x`y", "@", -1, 0},
        {"a '?' of the block is an ordinary byte", "a?c", "abc", 1, 0},
        {"anchors hold, the middle differs", "axxb.......ayyb....axyb", "axyb", 1, 20},
        {"anchors hold in many lanes of a group", std::string(40, 'a') + "b", "aab", 1, 39},
        {"control bytes of a record key", std::string("\0\0\x01\x04kw\x03\x05\0\0", 10),
         std::string("\x01\x04kw\x03", 5), 1, 3},
        {"256 bytes are searched", "x" + just256, just256, 1, 2},
        {"257 bytes find nothing", "x" + over256, over256, 1, 0},
        {"start 0 finds nothing", kBlock48, "0", 0, 0},
        {"INT_MIN finds nothing", kBlock48, "0", INT_MIN, 0},
        {"INT_MAX finds nothing", kBlock48, "0", INT_MAX, 0},
        {"empty block", "", "a", 1, 0},
        {"empty pattern", kBlock48, "", 1, 0},
    };
    // Both searches must give the same expected value, so any case in which they disagree fails on
    // one line or the other.
    for (const auto& c : cases) {
        // A new searcher is made for each case, and false is passed as the first call of a
        // sequence, just as skipTableFind builds a new table.
        TKeywordBlockSearch search;
        EXPECT_EQ(search.Find(c.block, c.pattern, c.start, false), c.expected) << c.what;
        EXPECT_EQ(skipTableFind(c.block, c.pattern, c.start), c.expected) << c.what;
    }
}

// Every start of both signs, one searcher per sequence as the reader keeps it,
// over blocks whose lengths run across several 16-byte groups.
TEST(KeywordBlockSearch, AgreesWithTheSkipTableSearchFromEveryStart) {
    // A fixed seed makes every failing block and pattern reproducible.
    std::mt19937 rng(20261213);
    // The alphabet mixes case pairs, the '?' wildcard and record control bytes. It also holds 0xE1
    // and 0xC1, which differ only in bit 0x20 but must not fold into each other.
    const std::string_view alphabet = "aAbB?\x01\x04\x03\xE1\xC1";
    const auto random = [&](std::size_t length) {
        std::string s(length, ' ');
        for (char& c : s) c = alphabet[rng() % alphabet.size()];
        return s;
    };
    // Block lengths of 0 to 69 bytes cover an empty block, up to four whole 16-byte groups and a
    // tail. Patterns are 1 to 4 bytes long.
    for (int round = 0; round < 300; ++round) {
        const std::string block = random(rng() % 70);
        std::string pattern = random(1 + rng() % 4);
        // The size guard keeps the modulus above zero. Because `at` is below size-4, the taken
        // substring always gets its full length.
        if (round % 3 == 0 && block.size() > 4) {
            // A pattern taken from the block, so that matches occur.
            const std::size_t at = rng() % (block.size() - 4);
            pattern = block.substr(at, 1 + rng() % 4);
        }
        // Sign 1 runs the case-sensitive sequence and sign -1 runs the folded one, each with its
        // own searcher and table.
        for (const int sign : {1, -1}) {
            TKeywordBlockSearch search;
            TSkipTable table;
            // k runs to size+1 so that the start one past the block's end is also checked.
            for (int k = 1; k <= static_cast<int>(block.size()) + 1; ++k) {
                const int start = sign * k;
                // The first start builds the table with FindFast and later starts reuse it with
                // FindFastAgain. The searcher is told the same thing by passing k != 1.
                const int expected = k == 1 ? FindFast(table, block, pattern, start)
                                            : FindFastAgain(table, block, pattern, start);
                // ASSERT ends the test at the first disagreement, which avoids hundreds of
                // follow-on failures.
                ASSERT_EQ(search.Find(block, pattern, start, k != 1), expected)
                    << "block=\"" << block << "\" pattern=\"" << pattern << "\" start=" << start;
            }
        }
    }
}

}  // namespace
