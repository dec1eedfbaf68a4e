// The byte-triple filter of a keyword list never says "no" for a word the list
// holds, in either letter case, and says it for words with a missing triple.
#include "indexfiles/TrigramFilter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "indexfiles/LetterTable.h"
#include "indexfiles/TSimpleIndexerKeyWords.h"

TEST(TrigramFilter, NoWordTheBytesHoldIsRefused) {
    const std::string list = std::string("\0\0\x01\x04", 4) + "Alpha\x03\x01\x04" + "beta\x03";
    const TTrigramFilter filter(list);
    const struct {
        const char* word;
        bool mayHold;
    } cases[] = {
        {"alpha", true},
        {"ALPH", true},
        {"lpha", true},
        {"a\x03\x01", true},  // across records: the bytes hold it
        {"zzq", false},
        {"alphx", false},
        {"betaa", false},
        {"a?ph", true},               // "?" matches any byte
        {"al", true},                 // too short to tell
        {"\xC3\xA9t\xC3\xA9", true},  // not ASCII: other bytes may match
        {"x\x02y", true},             // a record byte
    };
    for (const auto& c : cases) EXPECT_EQ(filter.MayHold(c.word), c.mayHold) << c.word;

    // Every substring of random bytes is held, in either case.
    std::mt19937 random(3);
    std::string bytes(4000, '\0');
    for (char& b : bytes) b = static_cast<char>("abcXYZ\x01\x03\x04?q"[random() % 11]);
    const TTrigramFilter many(bytes);
    for (int i = 0; i < 2000; ++i) {
        const std::size_t at = random() % (bytes.size() - 8);
        std::string word = bytes.substr(at, 3 + random() % 5);
        if (i % 2) {
            for (char& b : word) b = static_cast<char>(std::toupper(static_cast<unsigned char>(b)));
        }
        EXPECT_TRUE(many.MayHold(word)) << at;
    }
}

TEST(TrigramFilter, MadeOnTheSecondUseAndOnlyForListsWhoseBlocksLoad) {
    const std::string list = "keywords";
    TLazyTrigramFilter lazy;
    EXPECT_EQ(lazy.Use(list, true), nullptr);
    const TTrigramFilter* made = lazy.Use(list, true);
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->MayHold("zzz"));
    EXPECT_EQ(lazy.Use(list, true), made);
    TLazyTrigramFilter unusable;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(unusable.Use(list, false), nullptr);
}

TEST(TrigramFilter, LetterTablesWhoseBlocksAllLoad) {
    const struct {
        const char* table;
        bool loads;
    } cases[] = {
        // As the writer ends a table: two lines after the last letter's.
        {"1=0\r\n2=8\r\na=8\r\nb=20\r\nc=30\r\nc=40\r\nc=40\r\n", true},
        {"a=8\r\nb=x\r\nc=30\r\nc=40\r\nc=40\r\n", false},    // a number that is none
        {"a=-4\r\nb=20\r\nc=30\r\nc=40\r\nc=40\r\n", false},  // a negative start
        {"a=8\r\nb=20\r\nb=30\r\n", false},  // ignoring case, b's block needs two more lines
        {"", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TSimpleIndexerKeyWords::LoadsEveryBlock(TLetterTable::Parse(c.table)), c.loads)
            << c.table;
    }
}
