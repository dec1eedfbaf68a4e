/*
 * Checks that splitting a string into byte planes and merging them back are inverses, on fixed
 * cases and on every length from 0 to 41.
 */
#include "indexfiles/BytePlanes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BytePlanesTest, MergeInterleavesThePlanesAndKeepsTheTail) {
    struct Case {
        std::string planes, entries;
    };
    // The leading multiple of four bytes is stored as four planes, each holding every fourth byte,
    // and the last length mod 4 bytes stay as they are. For "ABab12xy!?", the 8 bytes AB ab 12 xy
    // merge to Aa1xBb2y and "!?" is kept.
    const Case cases[] = {
        {"ABCDabcd1234wxyz", "Aa1wBb2xCc3yDd4z"}, {"Aa1x", "Aa1x"}, {"ABab12xy!?", "Aa1xBb2y!?"},
        {"ABab12xy!?#", "Aa1xBb2y!?#"},           {"", ""},         {"xyz", "xyz"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MergeBytePlanes(c.planes), c.entries) << c.planes;
        EXPECT_EQ(SplitBytePlanes(c.entries), c.planes) << c.entries;
    }
}

TEST(BytePlanesTest, SplitAndMergeAreInversesForEveryLength) {
    for (std::size_t len = 0; len <= 41; ++len) {
        std::string s(len, '\0');
        // The value i*7+1 differs between neighbouring bytes, so any byte that lands in the wrong
        // place changes the result.
        for (std::size_t i = 0; i < len; ++i) s[i] = static_cast<char>(i * 7 + 1);
        EXPECT_EQ(MergeBytePlanes(SplitBytePlanes(s)), s) << "length " << len;
        EXPECT_EQ(SplitBytePlanes(MergeBytePlanes(s)), s) << "length " << len;
    }
}

}  // namespace
