// Record tables against the block search they stand in for: the same positions
// in the same order for the key 01 04 word [03], in both case modes, over
// written blocks and over arbitrary bytes (keyword numbers holding 01 04, records
// cut short, control bytes inside keywords).
#include "indexfiles/KeywordRecordTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "indexfiles/KeywordBlockSearch.h"

namespace {

// The reader's lookup sequence: start 1 (or -1 to fold), then each hit plus one.
std::vector<int> blockSearchMatches(std::string_view window, std::string_view word, bool fold,
                                    bool prefix) {
    std::string key = "\x01\x04" + std::string(word);
    if (!prefix) key += '\x03';
    TKeywordBlockSearch search;
    std::vector<int> found;
    for (int start = 1;;) {
        const int at = search.Find(window, key, fold ? -start : start, start != 1);
        if (at == 0) return found;
        found.push_back(at);
        start = at + 1;
    }
}

void expectSameMatches(const std::string& window, const std::vector<std::string>& words) {
    for (const bool fold : {false, true}) {
        const TKeywordRecordTable table(window, fold);
        for (const std::string& word : words) {
            if (!TKeywordRecordTable::Handles(word)) continue;
            for (const bool prefix : {false, true}) {
                ASSERT_EQ(table.Matches(window, word, prefix),
                          blockSearchMatches(window, word, fold, prefix))
                    << testing::PrintToString(window) << " word " << testing::PrintToString(word)
                    << " fold " << fold << " prefix " << prefix;
            }
        }
    }
}

// Records as the writer makes them: 01 04 keyword 03 and a 3-byte number.
std::string record(std::string_view keyword, std::uint32_t number) {
    std::string r = "\x01\x04" + std::string(keyword) + '\x03';
    for (int i = 0; i < 3; ++i) r += static_cast<char>((number >> (8 * i)) & 0xFF);
    return r;
}

TEST(KeywordRecordTable, WrittenBlocksInBothCases) {
    // A lower-case block and the upper-case one after it, as a folded lookup
    // reads them; numbers 0x0401 and 0x040401 hold 01 04.
    const std::string window = std::string(8, '\0') + record("ba", 1) + record("bAr", 0x0401) +
                               record("bar", 2) + record("barn", 3) + record("bArN", 0x040401) +
                               record("b", 5) + std::string(8, '\0') + record("BAR", 6) +
                               record("Barn", 7) + record("Bz", 8) + std::string(8, '\0');
    expectSameMatches(window, {"b", "ba", "bar", "BAR", "barn", "barns", "bz", "c", "b-", "ar",
                               std::string(1, '\0'), std::string("\0\x04", 2)});
}

TEST(KeywordRecordTable, ArbitraryBytes) {
    std::mt19937 rng(20261213);
    const std::string_view alphabet = "aAbB\x01\x04\x03\x02\xE1\xC1?";
    const auto random = [&](std::size_t length) {
        std::string s(length, ' ');
        for (char& c : s) c = alphabet[rng() % alphabet.size()];
        return s;
    };
    for (int round = 0; round < 400; ++round) {
        const std::string window = random(rng() % 90);
        std::vector<std::string> words;
        for (int i = 0; i < 6; ++i) words.push_back(random(1 + rng() % 4));
        // Words taken after the 01 04 pairs of the window, so that matches occur.
        for (std::size_t at = window.find("\x01\x04"); at != std::string::npos;
             at = window.find("\x01\x04", at + 1)) {
            words.push_back(window.substr(at + 2, 1 + rng() % 3));
        }
        expectSameMatches(window, words);
    }
}

TEST(KeywordRecordTable, WordsTheBlockSearchMatchesElsewhereAreNotHandled) {
    for (const std::string word : {"", "a?", "\x01", "a\x03", "\x04"})
        EXPECT_FALSE(TKeywordRecordTable::Handles(word)) << testing::PrintToString(word);
    EXPECT_TRUE(TKeywordRecordTable::Handles("\xC3\xA9t\xC3\xA9"));
}

TEST(KeywordRecordTables, OneTableForEachWindowOfTheList) {
    const auto list = std::make_shared<const std::string>(record("ab", 1) + record("Ab", 2));
    TKeywordRecordTables tables(list);
    const std::string_view bytes = *list;
    const auto whole = tables.For(bytes, true);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(tables.For(bytes, true), whole);
    EXPECT_NE(tables.For(bytes, false), whole);
    EXPECT_NE(tables.For(bytes.substr(1), true), whole);
    EXPECT_EQ(whole->Matches(bytes, "AB", false), (std::vector<int>{1, 9}));
    // Bytes of another string, even equal ones, are no window of the list.
    const std::string copy = *list;
    EXPECT_EQ(tables.For(copy, true), nullptr);
}

}  // namespace
