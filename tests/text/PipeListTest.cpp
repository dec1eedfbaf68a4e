/*
 * Tests GetPipeItem, which gives the 1-based item n of a '|'-separated list, and CountPipes, which
 * counts the bars.
 */
#include "text/PipeList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PipeListTest, GetPipeItem) {
    struct Case {
        std::string text;
        int n;
        std::string expected;
    };
    // An n past the last bar, zero or negative gives the text after the last bar, which is empty
    // when the list ends in one; items may be empty or hold NUL bytes.
    const Case cases[] = {
        {"a|b|c", 1, "a"},  {"a|b|c", 2, "b"},
        {"a|b|c", 3, "c"},  // past the last bar: the tail
        {"a|b|c", 9, "c"},  {"a|b|c", 0, "c"},
        {"a|b|c", -1, "c"}, {"a|b|", 2, "b"},
        {"a|b|", 3, ""},    {"|a|b", 1, ""},
        {"|a|b", 2, "a"},   {"a||c|", 2, ""},
        {"abc", 1, "abc"},  {"abc", 4, "abc"},
        {"", 1, ""},        {std::string("x\0y|z|", 6), 1, std::string("x\0y", 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPipeItem(c.text, c.n), c.expected) << '"' << c.text << "\" item " << c.n;
}

TEST(PipeListTest, CountPipes) {
    EXPECT_EQ(CountPipes("a|b|"), 2);
    EXPECT_EQ(CountPipes("|||"), 3);
    EXPECT_EQ(CountPipes("abc"), 0);
    EXPECT_EQ(CountPipes(""), 0);
}

}  // namespace
