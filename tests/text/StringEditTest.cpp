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

TEST(StringEdit, MakeStringAndPadLeft) {
    std::string s = "keep";
    MakeString('-', 3, s);
    EXPECT_EQ(s, "---");
    MakeString('x', 0, s);
    MakeString('x', -4, s);
    EXPECT_EQ(s, "---");

    struct Case {
        std::string s;
        int width;
        std::string expected;
    };
    const Case cases[] = {
        {"7", 5, "00007"}, {"12345", 5, "12345"}, {"123456", 5, "123456"},
        {"", 2, "00"},     {"7", 0, "7"},         {"7", -3, "7"},
    };
    for (const auto& c : cases) {
        std::string padded = c.s;
        PadLeft(padded, '0', c.width);
        EXPECT_EQ(padded, c.expected) << c.s << " to " << c.width;
    }
}

TEST(StringEdit, CopyInto) {
    struct Case {
        std::string source;
        int sourcePos;
        std::string dest;
        int count;
        int destPos;
        std::string expected;
    };
    const Case cases[] = {
        {"abc", 1, "------", 3, 2, "-abc--"},
        {"abc", 2, "------", 9, 1, "bc----"},  // clipped by the source
        {"abcdef", 1, "----", 9, 3, "--ab"},   // clipped by the destination
        {"abc", 0, "----", 2, 0, "ab--"},      // position 0 counts as 1
        {"abc", -5, "----", 1, -1, "a---"},
        {"abc", 4, "----", 1, 1, "----"},  // source position past the end
        {"abc", 1, "----", 1, 5, "----"},  // destination position past the end
        {"abc", 1, "----", 0, 1, "----"},
        {"abc", 1, "----", -1, 1, "----"},
        {"", 1, "----", 2, 1, "----"},
        {"abc", 1, "", 2, 1, ""},
    };
    for (const auto& c : cases) {
        std::string dest = c.dest;
        CopyInto(c.source, c.sourcePos, dest, c.count, c.destPos);
        EXPECT_EQ(dest, c.expected) << c.source << " " << c.sourcePos << " -> " << c.dest << " "
                                    << c.destPos << " count " << c.count;
    }
    std::string self = "abcdef";
    CopyInto(self, 1, self, 4, 3);  // overlapping, like a move
    EXPECT_EQ(self, "ababcd");
}

}  // namespace
