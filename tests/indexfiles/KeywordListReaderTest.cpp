// The keyword list reader on files spelled out byte by byte, so that the layout
// it expects is pinned independently of the writer.
#include "indexfiles/TSimpleIndexerKeyWords.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "KeywordListTestFiles.h"
#include "indexfiles/FileRead.h"
#include "indexfiles/KeywordListFile.h"

namespace {

using namespace keywordlisttest;
using Numbers = std::vector<std::int32_t>;

// One letter-table line and the bytes of its block in the list file.
struct Block {
    char letter;
    std::string bytes;
};

class KeywordListReaderTest : public KeywordFilesTest {
  protected:
    // The blocks one after another, one letter-table line per block and `closing`
    // lines that repeat the last letter with the end offset.
    void WriteBlocks(const std::vector<Block>& blocks, int closing = 2, char separator = ' ') {
        // idx collects the block bytes. Each idy line records the offset where a block starts,
        // which is the bytes written so far. In the main fixture, Rec("#tag", 1) is 2+4+1+3 = 10
        // bytes, so the line for 'c' reads "c 10".
        std::string idx, idy;
        for (const Block& b : blocks) {
            idy += b.letter;
            idy += separator;
            idy += std::to_string(idx.size()) + "\r\n";
            idx += b.bytes;
        }
        // The block ends are offsets on the lines that follow it, so the closing lines give the
        // last block an end both one and two lines on.
        for (int i = 0; i < closing; ++i) {
            idy += blocks.back().letter;
            idy += separator;
            idy += std::to_string(idx.size()) + "\r\n";
        }
        WriteFile(idx_, idx);
        WriteFile(idy_, idy);
    }

    // '#', c and C, d, and E without a line for e.
    void WriteMainFixture() {
        // Block 'C' sits directly after 'c', while 'e' has no line at all, which the
        // case-insensitive lookups below depend on.
        WriteBlocks({{'#', Rec("#tag", 1)},
                     {'c', Rec("cat", 5) + Rec("cats", 7) + Rec("cow", 9)},
                     {'C', Rec("Cat", 11) + Rec("Cats", 12)},
                     {'d', Rec("dog", 13)},
                     {'E', Rec("Eel", 14)}});
    }
};

// Widths are clamped into 2..4 (for example -5 gives 2 and 9 gives 4). Open leaves the table
// unread, because it succeeds on a directory that does not exist.
TEST_F(KeywordListReaderTest, OpenClampsTheWidthResetsStateAndTouchesNoFile) {
    const struct { int given, stored; } cases[] = {{-5, 2}, {1, 2}, {2, 2}, {3, 3}, {4, 4}, {9, 4}};
    TSimpleIndexerKeyWords reader;
    for (const auto& c : cases) {
        WriteMainFixture();
        OpenReader(reader);
        int position = 1;
        // A successful lookup first leaves data, a last word and a letter in place, so the checks
        // below show that Open clears them.
        ASSERT_EQ(reader.FindKeyword(position, "cat", false, false), 5);

        reader.Open((dir_ / "missing" / kKeywordListFileName).string(), c.given);
        EXPECT_EQ(reader.NumberWidth(), c.stored);
        // The table name is the list's path with the file name KW_FAN.IDY.
        EXPECT_EQ(reader.TableFileName(), (dir_ / "missing" / "KW_FAN.IDY").string());
        EXPECT_EQ(reader.Data(), "");
        EXPECT_EQ(reader.LastWord(), "");
        // The lookup before this one ignored case, so true here shows a reset and not a leftover.
        EXPECT_TRUE(reader.LastCaseSensitive());
        EXPECT_EQ(reader.LastLetter(), 0);
    }
}

// CRLF counts as one ending, and a lone CR or a lone LF each end a line. "\n\r" is therefore two
// endings and yields an empty line. A last line without an ending still counts, a final ending
// adds no empty line, and NUL bytes are kept.
TEST_F(KeywordListReaderTest, LetterTableLinesEndAtCrLfCrOrLf) {
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a=0\r\nb=9\r\n", {"a=0", "b=9"}},
        {"a=0\rb=9\nc=12", {"a=0", "b=9", "c=12"}},
        {"a\n\nb\r\r\n", {"a", "", "b", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n", {""}},
        {std::string("\0=0\r\n", 5), {std::string("\0=0", 3)}},
    };
    // The list file must exist for the table to load. Loading the table alone leaves the
    // placeholder block in Data.
    WriteFile(idx_, "");
    TSimpleIndexerKeyWords reader;
    for (const auto& c : cases) {
        WriteFile(idy_, c.text);
        OpenReader(reader);
        EXPECT_EQ(reader.LetterTable(), c.lines) << testing::PrintToString(c.text);
        EXPECT_EQ(reader.Data(), kKeywordPlaceholderBlock);
    }
}

// The table stays empty whenever the list is missing, so every lookup returns -1 and no block is
// read.
TEST_F(KeywordListReaderTest, WithoutTheListEveryLookupFindsNothing) {
    TSimpleIndexerKeyWords reader;
    for (bool tableOnly : {false, true}) {
        // On the second pass the table file exists, so it is the missing list alone that keeps the
        // table unloaded.
        if (tableOnly) WriteFile(idy_, "c=0\r\nc=9\r\n");
        OpenReader(reader);
        EXPECT_TRUE(reader.LetterTable().empty());
        int position = 1, letter = '0';
        EXPECT_EQ(reader.FindKeyword(position, "cat", true, false), -1);
        EXPECT_EQ(reader.FindKeywordContaining(position, "at", false, letter), -1);
        EXPECT_EQ(reader.Data(), kKeywordPlaceholderBlock);
    }
    // A directory is not the list either.
    std::filesystem::create_directory(idx_);
    // With a directory at the list path, the table is still left empty.
    OpenReader(reader);
    EXPECT_TRUE(reader.LetterTable().empty());
}

// With the list present, faults in opening the table surface as EInOutError carrying errno:
// ENOENT, EISDIR, or EFBIG for one byte over kMaxLetterTableBytes.
TEST_F(KeywordListReaderTest, ListWithoutReadableTableFailsToLoad) {
    WriteFile(idx_, Rec("cat", 5));
    const auto loadError = [&] {
        TSimpleIndexerKeyWords reader;
        // Each call uses a fresh reader, so no earlier load can hide the error.
        reader.Open(idx_, 3);
        try {
            reader.LoadLetterTable();
        } catch (const EInOutError& e) {
            return e.code();
        }
        return 0;
    };
    EXPECT_EQ(loadError(), ENOENT);
    std::filesystem::create_directory(idy_);
    EXPECT_EQ(loadError(), EISDIR);
    // The directory must go before WriteFile can put a file at that path.
    std::filesystem::remove(idy_);
    WriteFile(idy_, std::string(TSimpleIndexerKeyWords::kMaxLetterTableBytes + 1, '\n'));
    EXPECT_EQ(loadError(), EFBIG);
}

// A whole-word key includes the 03 after the keyword, so "cat" does not match "cats". A prefix key
// leaves the 03 out.
TEST_F(KeywordListReaderTest, WholeWordAndPrefixLookups) {
    WriteMainFixture();
    const struct {
        const char* word;
        bool caseSensitive, prefix;
        Numbers expected;
    } cases[] = {
        // The whole-word key ends in 03: cat does not find cats.
        {"cat", true, false, {5}},
        {"cat", true, true, {5, 7}},
        {"c", true, true, {5, 7, 9}},
        {"ca", true, false, {}},
        {"cattle", true, true, {}},
        {"Cat", true, false, {11}},
        {"Cats", true, false, {12}},
        // Ignoring case reads the block of c together with the block after it.
        {"cat", false, false, {5, 11}},
        {"CATS", false, false, {7, 12}},
        {"ca", false, true, {5, 7, 11, 12}},
        {"#TAG", false, false, {1}},
        {"dog", false, false, {13}},
        // E has a line but e has none: ignoring case lowers the letter first.
        {"Eel", true, false, {14}},
        {"Eel", false, false, {}},
        {"eel", false, true, {}},
        {"zebra", false, true, {}},
    };
    TSimpleIndexerKeyWords reader;
    OpenReader(reader);
    for (const auto& c : cases) {
        EXPECT_EQ(LookupAll(reader, c.word, c.caseSensitive, c.prefix), c.expected)
            << c.word << (c.caseSensitive ? " case-sensitive" : " ignoring case")
            << (c.prefix ? " prefix" : " whole word");
    }
}

// Ignoring case, "cathedral" finds only 5. The C block is two lines after c's line, so it is not
// read with it.
TEST_F(KeywordListReaderTest, UpperCaseBlockCountsOnlyDirectlyAfterTheLowerCaseLine) {
    WriteBlocks({{'c', Rec("cathedral", 5)}, {'d', Rec("dog", 13)}, {'C', Rec("Cathedral", 11)}});
    TSimpleIndexerKeyWords reader;
    OpenReader(reader);
    EXPECT_EQ(LookupAll(reader, "cathedral", false, false), Numbers{5});
    EXPECT_EQ(LookupAll(reader, "Cathedral", true, false), Numbers{11});
    EXPECT_EQ(LookupAll(reader, "dog", false, false), Numbers{13});
}

// The list is emptied after the first hit, yet 7, 11 and 12 still come back. This shows that the
// same word in the same case mode keeps the loaded block.
TEST_F(KeywordListReaderTest, BlockStaysLoadedForTheSameWordAndCaseMode) {
    WriteMainFixture();
    TSimpleIndexerKeyWords reader;
    OpenReader(reader);
    int position = 1;
    ASSERT_EQ(reader.FindKeyword(position, "ca", false, true), 5);
    WriteFile(idx_, "");  // only a new load would notice
    for (std::int32_t expected : {7, 11, 12}) {
        // The search resumes one byte past the last hit, as LookupAll does.
        position = std::abs(position) + 1;
        EXPECT_EQ(reader.FindKeyword(position, "ca", false, true), expected);
    }

    position = 1;
    // Switching to case-sensitive forces a reload from the now empty file, which gives an empty
    // Data and -1.
    EXPECT_EQ(reader.FindKeyword(position, "ca", true, true), -1);
    EXPECT_EQ(reader.Data(), "");
}

// 'z' has no line, so the placeholder replaces the 'c' block that was loaded before.
TEST_F(KeywordListReaderTest, LetterWithoutLineLoadsThePlaceholder) {
    WriteMainFixture();
    TSimpleIndexerKeyWords reader;
    OpenReader(reader);
    int position = 1;
    ASSERT_EQ(reader.FindKeyword(position, "cow", true, false), 9);
    position = 1;
    EXPECT_EQ(reader.FindKeyword(position, "zebra", true, true), -1);
    EXPECT_EQ(reader.Data(), kKeywordPlaceholderBlock);
}

// The table's first line is " =none", which fails as a number. The -1 results show that blank
// words never load a block.
TEST_F(KeywordListReaderTest, BlankWordsReadNothing) {
    // Loading the block of a blank would fail on its line.
    WriteFile(idx_, Rec("cat", 5));
    WriteFile(idy_, " =none\r\nc=0\r\nc=9\r\nc=9\r\n");
    TSimpleIndexerKeyWords reader;
    OpenReader(reader);
    for (const char* word : {"", "   ", " \t\x01\x1F "}) {
        int position = 1;
        EXPECT_EQ(reader.FindKeyword(position, word, false, true), -1);
    }
    int letter = '0', start = 1;
    EXPECT_EQ(reader.FindKeywordContaining(start, "", true, letter), -1);
    // The letter is left untouched when nothing is searched.
    EXPECT_EQ(letter, '0');
    // Only the blank test trims: the block loaded is that of the word's first byte.
    int position = 1;
    EXPECT_THROW(reader.FindKeyword(position, " cat", true, false), ELetterTableNumberError);
}

// The separator may be any single byte, and a leading '+' is accepted. Spaces, hex, trailing
// characters, an empty or missing number, and values outside int32 are number errors. A missing
// end line is a range error and a negative start is an I/O error. A start past its end gives not
// found, and an end past the file is cut at the file's end.
TEST_F(KeywordListReaderTest, LetterTableFaultsFailTheBlockLoad) {
    enum Outcome { kFound, kNotFound, kNumberError, kRangeError, kInOutError };
    const struct {
        const char* table;
        bool caseSensitive;
        Outcome outcome;
    } cases[] = {
        {"c=0\r\nd=9\r\n", true, kFound},
        {"c:0\nd:+9", true, kFound},
        {"\r\nc=0\r\nd=9\r\nc=x\r\n", true, kFound},  // the first line of the letter counts
        {"c=0\r\nd=2147483647\r\n", true, kFound},    // cut at the end of the file
        {"c=abc\r\nd=9\r\n", true, kNumberError},
        {"c=\r\nd=9\r\n", true, kNumberError},
        {"c\r\nd=9\r\n", true, kNumberError},
        {"c= 0\r\nd=9\r\n", true, kNumberError},
        {"c=0x0\r\nd=9\r\n", true, kNumberError},
        {"c=0\r\nd=9z\r\n", true, kNumberError},
        {"c=0\r\nd=2147483648\r\n", true, kNumberError},
        {"c=99999999999999999999\r\nd=9\r\n", true, kNumberError},
        {"c=0\r\n", true, kRangeError},
        {"c=0\r\nd=9\r\n", false, kRangeError},  // ignoring case ends at line i+2
        {"c=-5\r\nd=9\r\n", true, kInOutError},
        {"c=20\r\nd=5\r\n", true, kNotFound},
        {"c=0\r\nd=-2147483648\r\n", true, kNotFound},
        {"c=2147483647\r\nd=2147483647\r\n", true, kNotFound},
    };
    // The list holds a single record of 10 bytes, whose number is 5 at width 3.
    WriteFile(idx_, Rec("cat", 5));
    TSimpleIndexerKeyWords reader;
    for (const auto& c : cases) {
        WriteFile(idy_, c.table);
        OpenReader(reader);
        Outcome got = kNotFound;
        int position = 1;
        try {
            got = reader.FindKeyword(position, "cat", c.caseSensitive, false) == 5 ? kFound
                                                                                   : kNotFound;
        } catch (const ELetterTableNumberError&) {
            got = kNumberError;
        } catch (const ELetterTableRangeError&) {
            got = kRangeError;
        } catch (const EInOutError&) {
            got = kInOutError;
        }
        EXPECT_EQ(got, c.outcome) << testing::PrintToString(std::string(c.table));
    }
}

// Each record lacks its full 3-byte number: two bytes, none, or no 03 at all. The table's end
// offset of 100 runs past the file and is cut at its end.
TEST_F(KeywordListReaderTest, NumbersRunningPastTheBlockGiveMinusOne) {
    const struct {
        std::string idx;
        const char* word;
        bool prefix;
    } cases[] = {
        {std::string("\x01\x04"
                     "cat\x03\x05\x00",
                     7),
         "cat", false},
        {"\x01\x04"
         "cat\x03",
         "cat", false},
        {"\x01\x04"
         "cab",
         "ca", true},
    };
    TSimpleIndexerKeyWords reader;
    for (const auto& c : cases) {
        WriteFile(idx_, c.idx);
        WriteFile(idy_, "c=0\r\nc=100\r\nc=100\r\n");
        OpenReader(reader);
        int position = 1, letter = '0';
        EXPECT_EQ(reader.FindKeyword(position, c.word, true, c.prefix), -1) << c.word;
        EXPECT_EQ(position, 1);  // the record was found, its number was not
        position = 1;
        // The substring search returns -1 on the same truncated records.
        EXPECT_EQ(reader.FindKeywordContaining(position, "a", true, letter), -1) << c.word;
    }
}

// Numbers are little-endian. A 4-byte number with the top bit set is read as signed, so 0x80000001
// becomes INT32_MIN + 1.
TEST_F(KeywordListReaderTest, NumberWidthsTwoAndFour) {
    const struct {
        int width;
        std::uint32_t number;
        std::int32_t read;
    } cases[] = {
        {2, 0xBEEF, 0xBEEF},
        {3, 0xABCDEF, 0xABCDEF},
        {4, 0x01020304, 0x01020304},
        {4, 0x80000001u, INT32_MIN + 1},
    };
    TSimpleIndexerKeyWords reader;
    for (const auto& c : cases) {
        WriteBlocks({{'c', Rec("cat", c.number, c.width) + Rec("cats", 7, c.width)}});
        OpenReader(reader, c.width);
        EXPECT_EQ(LookupAll(reader, "cat", true, true), (Numbers{c.read, 7})) << c.width;
    }
}

// Every case below searches the same five blocks, loaded once in SetUp.
class KeywordContainingTest : public KeywordListReaderTest {
  protected:
    // Blocks open with eight zero bytes, as the writer makes them.
    void SetUp() override {
        KeywordListReaderTest::SetUp();
        const std::string z(8, '\0');
        WriteBlocks({{'#', z + Rec("#xyz", 1)},
                     {'a', z + Rec("alpha", 2)},
                     {'b', z + Rec("beta", 3)},
                     {'B', z + Rec("Beta", 4)},
                     {'m', z + Rec("meta", 5) + Rec("mxyz", 6)}});
        OpenReader(reader_);
    }
    TSimpleIndexerKeyWords reader_;
};

// Letters are tried upward from '0' in byte order, so case-sensitive hits come in the order 'B'
// (0x42), 'b', then 'm'. Ignoring case, each letter is lowered first: 'A' reads block a plus the
// next block b, giving beta's 3.
TEST_F(KeywordContainingTest, SequencesReturnTheLetterOfEachHit) {
    const struct {
        const char* word;
        bool caseSensitive;
        std::vector<ContainingHit> expected;
    } cases[] = {
        {"eta", true, {{4, 'B'}, {3, 'b'}, {5, 'm'}}},
        // Keywords below the starting letter '0' are never searched.
        {"xyz", true, {{6, 'm'}}},
        // Ignoring case, each letter reads its lower-case block and the block after
        // it, so blocks are searched more than once.
        {"ETA",
         false,
         {{3, 'A'}, {3, 'B'}, {4, 'B'}, {5, 'M'}, {3, 'a'}, {3, 'b'}, {4, 'b'}, {5, 'm'}}},
        {"lph", false, {{2, 'A'}, {2, 'a'}}},
        {"nothing", false, {}},
    };
    // The same read block by block, and from the list held whole (too large to
    // hold: left as it is).
    for (const std::int64_t hold : {std::int64_t{0}, std::int64_t{5}, std::int64_t{1} << 20}) {
        // With hold 0 the list is read block by block. A hold of 5 is smaller than the list, so it
        // is left as is, while 1 << 20 holds the whole file.
        TSimpleIndexerKeyWords reader;
        OpenReader(reader);
        if (hold > 0) reader.HoldWholeFile(hold);
        for (const auto& c : cases) {
            int finalLetter = 0;
            EXPECT_EQ(LookupContaining(reader, c.word, c.caseSensitive, &finalLetter), c.expected)
                << c.word << " / " << hold;
            // The closing -1 leaves the letter where the last hit was.
            EXPECT_EQ(finalLetter, c.expected.empty() ? '0' : c.expected.back().letter) << c.word;
        }
    }
}

// The letter is passed in and out: the search begins at 'b' and moves on to 'm' once the b block
// is exhausted.
TEST_F(KeywordContainingTest, StartsAtTheGivenLetterAndContinuesInItsBlock) {
    int position = 1, letter = 'b';
    ASSERT_EQ(reader_.FindKeywordContaining(position, "eta", true, letter), 3);
    EXPECT_EQ(letter, 'b');
    EXPECT_EQ(reader_.LastLetter(), 'b');
    // The position is 1-based and points at the match inside the loaded Data.
    EXPECT_EQ(reader_.Data().substr(static_cast<std::size_t>(position) - 1, 3), "eta");

    position += 1;
    ASSERT_EQ(reader_.FindKeywordContaining(position, "eta", true, letter), 5);
    EXPECT_EQ(letter, 'm');

    position += 1;
    EXPECT_EQ(reader_.FindKeywordContaining(position, "eta", true, letter), -1);
    EXPECT_EQ(letter, 'm');
    // After the final -1, LastLetter reads 256, one past the byte range, while the caller's letter
    // keeps the last hit.
    EXPECT_EQ(reader_.LastLetter(), 256);
}

// Letters outside 0..255 return -1 at once and leave the letter unchanged.
TEST_F(KeywordContainingTest, LettersOutsideTheByteRangeFindNothing) {
    for (int start : {256, 1000, -1}) {
        int position = 1, letter = start;
        EXPECT_EQ(reader_.FindKeywordContaining(position, "eta", true, letter), -1);
        EXPECT_EQ(letter, start);
    }
}

}  // namespace
