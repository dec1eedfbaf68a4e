// The keyword list writer: its exact bytes, its refusals, and random lists read
// back through the reader against a brute-force model.
#include "indexfiles/KeywordListWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "KeywordListTestFiles.h"
#include "indexfiles/FileRead.h"
#include "indexfiles/TSimpleIndexerKeyWords.h"
#include "text/AsciiCase.h"

namespace {

using namespace keywordlisttest;
using Numbers = std::vector<std::int32_t>;

// Eight zero bytes: in the expected file each letter block starts with them, and each offset in
// the block table points at them, not at the block's first record.
const std::string kLeadIn(8, '\0');

class KeywordListWriterTest : public KeywordFilesTest {};

// Keywords added out of order come back as records of 01 04, the keyword, 03 and a 3-byte
// little-endian number, sorted into blocks by first letter. '1' comes before the letters and the
// high byte E9 comes last, so bytes order as unsigned. Each lower-case block is followed by its
// upper-case block.
TEST_F(KeywordListWriterTest, WritesLetterBlocksWithUpperCaseAfterLowerCase) {
    TKeywordListWriter writer;
    for (const auto& [keyword, number] :
         std::vector<std::pair<std::string, std::uint32_t>>{{"zoo", 4},
                                                            {"Dog", 3},
                                                            {"ape", 5},
                                                            {"ant", 1},
                                                            {"Ant", 6},
                                                            {"\xE9t\xE9", 7},
                                                            {"1st", 8}}) {
        writer.Add(keyword, number);
    }
    writer.Write(idx_);

    // Offsets: 1 at 0, a at 17, A at 43, the empty d and D at 60, z at 77, E9 at 94.
    const std::string expectedIdx = kLeadIn +
                                    std::string(
                                        "\x01\x04"
                                        "1st\x03\x08\x00\x00",
                                        9) +
                                    kLeadIn +
                                    std::string(
                                        "\x01\x04"
                                        "ant\x03\x01\x00\x00",
                                        9) +
                                    std::string(
                                        "\x01\x04"
                                        "ape\x03\x05\x00\x00",
                                        9) +
                                    kLeadIn +
                                    std::string(
                                        "\x01\x04"
                                        "Ant\x03\x06\x00\x00",
                                        9) +
                                    kLeadIn +
                                    std::string(
                                        "\x01\x04"
                                        "Dog\x03\x03\x00\x00",
                                        9) +
                                    kLeadIn +
                                    std::string(
                                        "\x01\x04"
                                        "zoo\x03\x04\x00\x00",
                                        9) +
                                    kLeadIn + std::string("\x01\x04\xE9t\xE9\x03\x07\x00\x00", 9);
    EXPECT_EQ(ReadFile(idx_), expectedIdx);
    // Offsets are running sums with the lead-ins included: a = 8 + 9 = 17 and A = 17 + 8 + 9 + 9 =
    // 43. Dog has no lower-case partner, so d and D share 60, and z has no upper-case keyword, so
    // there is no Z line. After the last block, two more lines give E9 with the end offset 111.
    EXPECT_EQ(ReadFile(idy_),
              "1=0\r\na=17\r\nA=43\r\nd=60\r\nD=60\r\nz=77\r\n\xE9=94\r\n\xE9=111\r\n\xE9=111\r\n");

    TSimpleIndexerKeyWords reader;
    OpenReader(reader);
    // The flags are case-sensitive, then prefix: ANT ignoring case finds both ant and Ant, and dog
    // finds Dog only when case is ignored.
    EXPECT_EQ(LookupAll(reader, "ANT", false, false), (Numbers{1, 6}));
    EXPECT_EQ(LookupAll(reader, "dog", false, false), Numbers{3});
    EXPECT_EQ(LookupAll(reader, "dog", true, false), Numbers{});
    // A case-sensitive prefix lookup on the lone high byte reaches the last block and finds the E9
    // keyword's number 7.
    EXPECT_EQ(LookupAll(reader, "\xE9", true, true), Numbers{7});
}

// The constructor throws on widths 1 and 5. Add throws on an empty keyword and on a number too
// wide for the width: 0xFFFF fits two bytes but 0x10000 does not. At four bytes the limit is
// 0x7FFFFFFF, because the reader returns a signed 32-bit value.
TEST_F(KeywordListWriterTest, RefusesWhatTheListCannotHold) {
    EXPECT_THROW(TKeywordListWriter(1), std::invalid_argument);
    EXPECT_THROW(TKeywordListWriter(5), std::invalid_argument);

    const struct {
        const char* keyword;
        std::uint32_t number;
        int width;
        bool accepted;
    } cases[] = {
        {"", 1, 3, false},
        {"top", 0xFFFF, 2, true},
        {"top", 0x10000, 2, false},
        {"top", 0xFFFFFF, 3, true},
        {"top", 0x1000000, 3, false},
        {"top", 0x7FFFFFFF, 4, true},  // read back as a signed 32-bit number
        {"top", 0x80000000u, 4, false},
        {"top", 0, 3, true},
    };
    // One reader is reopened for each accepted case.
    TSimpleIndexerKeyWords reader;
    for (const auto& c : cases) {
        TKeywordListWriter writer(c.width);
        if (!c.accepted) {
            EXPECT_THROW(writer.Add(c.keyword, c.number), std::invalid_argument) << c.number;
            continue;
        }
        writer.Add(c.keyword, c.number);
        writer.Write(idx_);
        // The same width goes to OpenReader as to the writer.
        OpenReader(reader, c.width);
        EXPECT_EQ(LookupAll(reader, c.keyword, true, false),
                  Numbers{static_cast<std::int32_t>(c.number)});
    }
}

// CleanKeyword turns bytes 01 to 04, carriage return and line feed into '?', and leaves 05 and the
// zero byte as they are.
TEST_F(KeywordListWriterTest, CleansRecordAndLineBytesAndDropsRepeats) {
    EXPECT_EQ(TKeywordListWriter::CleanKeyword(std::string("a\x01"
                                                           "b\x02"
                                                           "c\x03"
                                                           "d\x04"
                                                           "e\r"
                                                           "f\ng\x05\x00",
                                                           15)),
              std::string("a?b?c?d?e?f?g\x05\x00", 15));

    TKeywordListWriter writer;
    writer.Add(
        "\r\x01"
        "ab",
        9);
    writer.Add("cat", 5);
    // The same keyword with the same number leaves one record, so the c block is 8 + 9 = 17 bytes
    // and ends at 35.
    writer.Add("cat", 5);
    writer.Write(idx_);
    EXPECT_EQ(ReadFile(idy_), "?=0\r\nc=18\r\nc=35\r\nc=35\r\n");
    TSimpleIndexerKeyWords reader;
    OpenReader(reader);
    // The keyword is found through its cleaned form.
    EXPECT_EQ(LookupAll(reader, "??ab", true, false), Numbers{9});
    EXPECT_EQ(LookupAll(reader, "cat", true, true), Numbers{5});

    // Written again after more keywords.
    writer.Add("cow", 6);
    // Write keeps everything added earlier, so the rewritten files hold both cat and cow, and the
    // prefix c finds both.
    writer.Write(idx_);
    OpenReader(reader);
    EXPECT_EQ(LookupAll(reader, "c", true, true), (Numbers{5, 6}));
}

// Two numbers for one keyword make Write throw without creating the keyword file. The second pair
// counts as one keyword because both of its keywords clean to a?.
TEST_F(KeywordListWriterTest, OneKeywordWithTwoNumbersIsAnErrorBeforeAnythingIsWritten) {
    for (const auto& [first, second] :
         std::vector<std::pair<std::string, std::string>>{{"cat", "cat"}, {"a\x01", "a\x02"}}) {
        TKeywordListWriter writer;
        writer.Add(first, 1);
        writer.Add(second, 2);
        EXPECT_THROW(writer.Write(idx_), std::invalid_argument);
        EXPECT_FALSE(std::filesystem::exists(idx_));
    }
}

// With no keywords, both files are empty and both kinds of lookup return -1.
TEST_F(KeywordListWriterTest, EmptyListGivesEmptyFilesThatReadAsNoKeywords) {
    TKeywordListWriter().Write(idx_);
    EXPECT_EQ(ReadFile(idx_), "");
    EXPECT_EQ(ReadFile(idy_), "");
    TSimpleIndexerKeyWords reader;
    OpenReader(reader);
    int position = 1, letter = '0';
    EXPECT_EQ(reader.FindKeyword(position, "cat", false, true), -1);
    EXPECT_EQ(reader.FindKeywordContaining(position, "at", false, letter), -1);
}

// Writing into a directory that does not exist throws EInOutError carrying ENOENT, and its message
// contains the system's text for that code.
TEST_F(KeywordListWriterTest, WriteFailureCarriesTheSystemErrorText) {
    TKeywordListWriter writer;
    writer.Add("cat", 5);
    try {
        writer.Write((dir_ / "missing" / kKeywordListFileName).string());
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.code(), ENOENT);
        EXPECT_NE(std::string(e.what()).find(std::strerror(ENOENT)), std::string::npos);
    }
}

// A reader sees eight bytes past each block. Without the writer's zero lead-in
// a substring lookup meets the next block's first keyword there, cut before its
// number, and the sequence ends early.
TEST_F(KeywordListWriterTest, LeadInKeepsSubstringLookupsOutOfTheNextBlock) {
    // The same four keywords, first laid out by hand and then written by the writer.
    const std::vector<std::pair<std::string, std::uint32_t>> keywords = {
        {"bxx", 3}, {"cxxxxxxx", 4}, {"cab", 1}, {"dab", 2}};
    // The blocks are laid end to end without lead-ins, and the block table below takes its offsets
    // as running sums of their sizes.
    const std::string b = Rec("bxx", 3), c = Rec("cxxxxxxx", 4) + Rec("cab", 1), d = Rec("dab", 2);
    WriteFile(idx_, b + c + d);
    WriteFile(idy_, "b=0\r\nc=" + std::to_string(b.size()) +
                        "\r\nd=" + std::to_string(b.size() + c.size()) +
                        "\r\nd=" + std::to_string(b.size() + c.size() + d.size()) + "\r\n");
    TSimpleIndexerKeyWords reader;
    OpenReader(reader);
    // Without lead-ins, the substring search finds cab and stops, so dab is missed.
    EXPECT_EQ(LookupContaining(reader, "ab", true), (std::vector<ContainingHit>{{1, 'c'}}));

    TKeywordListWriter writer;
    for (const auto& [keyword, number] : keywords) writer.Add(keyword, number);
    // The writer's files for the same keywords give both hits, each with its block letter.
    writer.Write(idx_);
    OpenReader(reader);
    EXPECT_EQ(LookupContaining(reader, "ab", true),
              (std::vector<ContainingHit>{{1, 'c'}, {2, 'd'}}));
}

// ---- random lists against a brute-force model ----

struct Keyword {
    std::string text;
    std::int32_t number;
};

// Compares only the first p.size() bytes; when case is ignored, both sides go through
// AsciiLowerCase first.
bool startsWith(std::string_view s, std::string_view p, bool caseSensitive) {
    if (p.size() > s.size()) return false;
    return caseSensitive ? s.substr(0, p.size()) == p
                         : AsciiLowerCase(s.substr(0, p.size())) == AsciiLowerCase(p);
}

// Counts every start position, overlapping ones included, so aa occurs twice in aaa.
int occurrences(std::string_view s, std::string_view w, bool caseSensitive) {
    int n = 0;
    for (std::size_t i = 0; i + w.size() <= s.size(); ++i)
        n += startsWith(s.substr(i), w, caseSensitive) ? 1 : 0;
    return n;
}

Numbers sorted(Numbers v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST_F(KeywordListWriterTest, RandomListsReadBackLikeABruteForceModel) {
    // No '?' (a wildcard in lookups) and no blanks; '!' and '-' sort below '0',
    // where substring lookups never look; high bytes test unsigned ordering.
    const std::string alphabet = "abxyzABXYZ019_~!-\xC3\xE9";
    // The seed is fixed, so a failing query fails the same way on every run.
    std::mt19937 rng(20240611);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    const auto randomWord = [&](std::size_t maxLength) {
        // Word lengths run from 1 to maxLength.
        std::string w(1 + pick(maxLength), ' ');
        for (char& ch : w) ch = alphabet[pick(alphabet.size())];
        return w;
    };

    // Number bytes 5..31 never spell keyword text, so every substring match lies
    // inside one keyword and the model can count it.
    std::vector<Keyword> model;
    // Texts and numbers are each kept unique: a text with two numbers would make Write throw, and
    // textOf below maps each number back to a single text.
    std::set<std::string> texts;
    std::set<std::int32_t> numbers;
    TKeywordListWriter writer;
    while (model.size() < 1500) {
        const std::string text = randomWord(7);
        std::int32_t number = 0;
        // Each of the three bytes is 5 plus 0 to 26, so the largest number is 0x1F1F1F, which fits
        // the writer's default three-byte width.
        for (int b = 0; b < 3; ++b) number |= static_cast<std::int32_t>(5 + pick(27)) << (8 * b);
        if (!texts.insert(text).second || !numbers.insert(number).second) continue;
        model.push_back({text, number});
        // The alphabet holds none of the bytes CleanKeyword replaces, so the stored keyword is the
        // model's text.
        writer.Add(text, static_cast<std::uint32_t>(number));
    }
    writer.Write(idx_);
    TSimpleIndexerKeyWords reader;
    OpenReader(reader);

    std::vector<std::string> queries;
    // Each keyword gives three queries: its exact text, a copy with letter case flipped at random,
    // and a prefix between one byte and the full length.
    for (const Keyword& k : model) {
        queries.push_back(k.text);
        std::string mixed = k.text;
        for (char& ch : mixed)
            if (pick(2) == 0) ch = AsciiOtherCase(ch);
        queries.push_back(mixed);
        queries.push_back(k.text.substr(0, 1 + pick(k.text.size())));
    }
    // Random short words, most of which match nothing.
    for (int i = 0; i < 200; ++i) queries.push_back(randomWord(4));

    for (const std::string& q : queries) {
        for (const bool caseSensitive : {true, false}) {
            for (const bool prefix : {false, true}) {
                // The model scans every keyword: a prefix query matches any keyword starting with
                // q, and an exact query matches only one of the same length.
                Numbers expected;
                for (const Keyword& k : model) {
                    const bool match =
                        prefix ? startsWith(k.text, q, caseSensitive)
                               : k.text.size() == q.size() && startsWith(k.text, q, caseSensitive);
                    if (match) expected.push_back(k.number);
                }
                // Both sides are sorted, because the reader's order is not the model's order.
                ASSERT_EQ(sorted(LookupAll(reader, q, caseSensitive, prefix)), sorted(expected))
                    << testing::PrintToString(q) << (caseSensitive ? " case-sensitive" : "")
                    << (prefix ? " prefix" : "");
            }
        }
    }

    // textOf checks the letter that each substring hit reports.
    std::map<std::int32_t, std::string> textOf;
    for (const Keyword& k : model) textOf[k.number] = k.text;
    std::vector<std::string> pieces;
    for (int i = 0; i < 40; ++i) {
        const std::string& t = model[pick(model.size())].text;
        const std::size_t from = pick(t.size());
        // Pieces are 1 to 3 bytes taken from keywords, and shorter where the text ends.
        pieces.push_back(t.substr(from, 1 + pick(3)));
    }
    pieces.push_back("zzzz");
    for (const std::string& w : pieces) {
        // Case-sensitive: every occurrence in a keyword from '0' on, once each.
        Numbers expected, found;
        std::set<std::int32_t> expectedFolded, foundFolded;
        for (const Keyword& k : model) {
            // The first byte is compared as unsigned, so high bytes count as above '0'.
            if (static_cast<unsigned char>(k.text[0]) < '0') continue;
            // Overlapping occurrences count separately, so one keyword can be expected more than
            // once.
            for (int n = occurrences(k.text, w, true); n > 0; --n) expected.push_back(k.number);
            if (occurrences(k.text, w, false) > 0) expectedFolded.insert(k.number);
        }
        for (const ContainingHit& hit : LookupContaining(reader, w, true)) {
            found.push_back(hit.number);
            // A hit's letter is the first byte of the keyword it came from.
            EXPECT_EQ(hit.letter, static_cast<unsigned char>(textOf[hit.number][0]));
        }
        EXPECT_EQ(sorted(found), sorted(expected)) << testing::PrintToString(w);
        // Ignoring case, blocks are searched more than once: compare the sets.
        for (const ContainingHit& hit : LookupContaining(reader, w, false))
            foundFolded.insert(hit.number);
        EXPECT_EQ(foundFolded, expectedFolded) << testing::PrintToString(w);
    }
}

}  // namespace
