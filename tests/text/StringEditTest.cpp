/*
 * Tests ReplaceAll, which replaces matches in place and returns how many it replaced, and its
 * exact-case variant ReplaceAllExact.
 */
#include "text/StringEdit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StringEdit, ReplaceAll) {
    struct Case {
        std::string s;
        std::string find;
        std::string replacement;
        bool foldCase;
        std::string expected;
        int count;
    };
    // Matches are found left to right without overlap, and the scan resumes after the inserted
    // text, so "aaaa" with "aa" to "a" gives "aa"; '?' matches any byte, and an empty or too-long
    // pattern changes nothing.
    const Case cases[] = {
        {"aaaa", "aa", "a", false, "aa", 2},
        {"aaa", "aa", "b", false, "ba", 1},  // no overlap
        {"ab", "a", "aa", false, "aab", 1},  // the replacement is not searched again
        {"Hello HELLO hello", "hello", "X", true, "X X X", 3},
        {"Hello HELLO hello", "hello", "X", false, "Hello HELLO X", 1},
        {"ABC", "abc", "x", false, "ABC", 0},
        {"a1b2", "?2", "Z", false, "a1Z", 1},  // "?" matches any byte
        {"x<br>y<br>", "<br>", "", false, "xy", 2},
        {"abc", "", "x", false, "abc", 0},
        {"", "a", "x", false, "", 0},
        {"ab", "abc", "x", false, "ab", 0},
    };
    for (const auto& c : cases) {
        std::string s = c.s;
        EXPECT_EQ(ReplaceAll(s, c.find, c.replacement, c.foldCase), c.count) << c.s;
        EXPECT_EQ(s, c.expected) << c.s;
    }
    std::string s = "ABab";
    EXPECT_EQ(ReplaceAllExact(s, "ab", "x"), 1);
    EXPECT_EQ(s, "ABx");
}

}  // namespace
