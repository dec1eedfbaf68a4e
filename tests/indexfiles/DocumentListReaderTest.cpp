// The document list reader on files spelled out byte by byte.
#include "indexfiles/TSimpleIndexer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>

#include "indexfiles/FileRead.h"

#include "../support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A record with a width-3 number: 04 text 03 n0 n1 n2 01.
std::string rec3(const std::string& text, std::uint32_t n) {
    std::string r = "\x04" + text + "\x03";
    for (int i = 0; i < 3; ++i) r += static_cast<char>((n >> (8 * i)) & 0xFF);
    return r + "\x01";
}

// Block table entries, each two little-endian 32-bit values.
std::string table(std::initializer_list<std::pair<std::int32_t, std::int32_t>> entries) {
    std::string t;
    for (const auto& [first, offset] : entries) {
        for (std::int32_t v : {first, offset})
            for (int i = 0; i < 4; ++i)
                t += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    }
    return t;
}

class DocumentListReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = tmp_.Path();
        idx_ = (dir_ / "DOC_FAN.IDX").string();
    }
    // Writes DOC_FAN.IDX and DOC_FAN.IDY and opens a reader with width 3 on them.
    void open(const std::string& idx, const std::string& idy) {
        WriteFile(idx_, idx);
        WriteFile((dir_ / "DOC_FAN.IDY").string(), idy);
        reader_.Open(idx_, 3);
        reader_.LoadBlockTable();
    }

    TTempDir tmp_{"gate-doclist"};
    fs::path dir_;
    std::string idx_;
    TSimpleIndexer reader_;
};

// Records 0 and 1 in block 0, 2 and 3 in block 1, closed by (4, end).
const std::string kBlock0 = rec3("zero", 0) + rec3("one", 1);
const std::string kBlock1 = rec3("two", 2) + rec3("three", 3);
const std::int32_t kOffset1 = static_cast<std::int32_t>(kBlock0.size());
const std::int32_t kEnd = static_cast<std::int32_t>(kBlock0.size() + kBlock1.size());

TEST_F(DocumentListReaderTest, OpenClampsTheWidthAndReadsNoFile) {
    const std::pair<int, int> widths[] = {{1, 2}, {2, 2}, {3, 3}, {4, 4}, {7, 4}, {-5, 2}};
    for (const auto& [given, stored] : widths) {
        reader_.Open((dir_ / "missing.IDX").string(), given);
        EXPECT_EQ(reader_.NumberWidth(), stored) << given;
    }
    EXPECT_EQ(reader_.FileName(), (dir_ / "missing.IDX").string());
}

TEST_F(DocumentListReaderTest, FindsEveryRecordOfEveryBlock) {
    open(kBlock0 + kBlock1, table({{0, 0}, {2, kOffset1}, {4, kEnd}}));
    const char* texts[] = {"zero", "one", "two", "three"};
    for (int n = 0; n < 4; ++n) EXPECT_EQ(reader_.GetDocument(n), texts[n]) << n;
    // Backwards, crossing the blocks again.
    for (int n = 3; n >= 0; --n) EXPECT_EQ(reader_.GetDocument(n), texts[n]) << n;
    EXPECT_EQ(reader_.BlockTable().size(), 3u);
    EXPECT_EQ(reader_.BlockTable()[1], (TBlockTableEntry{2, kOffset1}));
}

TEST_F(DocumentListReaderTest, BlockBoundariesAndTheClosingEntry) {
    open(kBlock0 + kBlock1, table({{0, 0}, {2, kOffset1}, {4, kEnd}}));
    EXPECT_EQ(reader_.CurrentBlock(), -1);
    EXPECT_EQ(reader_.GetDocument(2), "two");  // a block's first number opens that block
    EXPECT_EQ(reader_.CurrentBlock(), 1);
    EXPECT_EQ(reader_.GetDocument(1), "one");  // the last number below the next block
    EXPECT_EQ(reader_.CurrentBlock(), 0);
    EXPECT_EQ(reader_.GetDocument(4), "");  // the closing number is in no block
    EXPECT_EQ(reader_.CurrentBlock(), 0);
    EXPECT_EQ(reader_.GetDocument(-1), "");
    EXPECT_EQ(reader_.CurrentBlock(), 0);
}

TEST_F(DocumentListReaderTest, ANumberInNoBlockSearchesTheBlockLoadedBefore) {
    // Record 9 lies inside block 0 although the table ends at 4.
    const std::string block0 = rec3("zero", 0) + rec3("nine", 9);
    const std::int32_t offset1 = static_cast<std::int32_t>(block0.size());
    open(block0 + kBlock1, table({{0, 0}, {2, offset1}, {4, offset1 + kOffset1}}));
    EXPECT_EQ(reader_.GetDocument(9), "");  // nothing loaded yet
    EXPECT_EQ(reader_.GetDocument(0), "zero");
    EXPECT_EQ(reader_.GetDocument(9), "nine");
    EXPECT_EQ(reader_.GetDocument(3), "three");
    EXPECT_EQ(reader_.GetDocument(9), "");
}

TEST_F(DocumentListReaderTest, TablesThatDescribeNoBlock) {
    const std::string none[] = {"", table({{0, 0}}), table({{0, 0}}) + "1234567",
                                std::string(7, '\0')};
    for (const auto& idy : none) {
        // No block means no read: the missing DOC_FAN.IDX raises nothing.
        WriteFile((dir_ / "DOC_FAN.IDY").string(), idy);
        reader_.Open(idx_, 3);
        reader_.LoadBlockTable();
        EXPECT_EQ(reader_.GetDocument(0), "") << idy.size();
        EXPECT_EQ(reader_.CurrentBlock(), -1);
    }
    fs::remove(dir_ / "DOC_FAN.IDY");
    reader_.LoadBlockTable();
    EXPECT_TRUE(reader_.BlockTable().empty());
    EXPECT_EQ(reader_.GetDocument(0), "");
}

TEST_F(DocumentListReaderTest, TrailingTableBytesAreIgnored) {
    open(kBlock0 + kBlock1, table({{0, 0}, {2, kOffset1}, {4, kEnd}}) + "\x05\x00\x00");
    EXPECT_EQ(reader_.BlockTable().size(), 3u);
    EXPECT_EQ(reader_.GetDocument(3), "three");
}

TEST_F(DocumentListReaderTest, AMissingListRaisesOnTheFirstBlockRead) {
    WriteFile((dir_ / "DOC_FAN.IDY").string(), table({{0, 0}, {2, kOffset1}}));
    reader_.Open(idx_, 3);
    reader_.LoadBlockTable();
    EXPECT_THROW(reader_.GetDocument(0), EInOutError);
    EXPECT_EQ(reader_.CurrentBlock(), -1);
}

TEST_F(DocumentListReaderTest, ABlockIsReadOnceUntilAnotherIsAsked) {
    open(kBlock0 + kBlock1, table({{0, 0}, {2, kOffset1}, {4, kEnd}}));
    EXPECT_EQ(reader_.GetDocument(0), "zero");
    // The same bytes with other texts: only a new read can see them.
    WriteFile(idx_, rec3("ZERO", 0) + rec3("ONE", 1) + rec3("TWO", 2) + rec3("THREE", 3));
    EXPECT_EQ(reader_.GetDocument(1), "one");
    EXPECT_EQ(reader_.GetDocument(2), "TWO");
    EXPECT_EQ(reader_.GetDocument(1), "ONE");
    // A fresh table forgets the loaded block.
    WriteFile(idx_, kBlock0 + kBlock1);
    reader_.LoadBlockTable();
    EXPECT_EQ(reader_.CurrentBlock(), -1);
    EXPECT_EQ(reader_.GetDocument(1), "one");
}

TEST_F(DocumentListReaderTest, TheSliceRunsFromTwoBytesBeforeToEightAfterTheBlock) {
    const std::string idx = kBlock0 + kBlock1;
    struct Case {
        const char* what;
        std::int32_t offset1, end;
        int number;
        const char* text;
    };
    const Case cases[] = {
        // The 04 of record 2 is one or two bytes before the stored start: still read.
        {"start one past the 04", kOffset1 + 1, kEnd, 2, "two"},
        {"start two past the 04", kOffset1 + 2, kEnd, 2, "two"},
        {"start three past the 04", kOffset1 + 3, kEnd, 2, ""},
        // Record 3's key ends 8 bytes past the stored end at the latest.
        {"end eight before the key's end", kOffset1, kEnd - 8, 3, "three"},
        {"end nine before the key's end", kOffset1, kEnd - 9, 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open(idx, table({{0, 0}, {2, c.offset1}, {4, c.end}}));
        EXPECT_EQ(reader_.GetDocument(c.number), c.text);
    }
    // Offsets up to 2 are read from exactly there: from 2, record 0 has lost its 04.
    open(idx, table({{0, 2}, {2, kOffset1}, {4, kEnd}}));
    EXPECT_EQ(reader_.GetDocument(0), "");
    EXPECT_EQ(reader_.GetDocument(1), "one");
}

TEST_F(DocumentListReaderTest, KeyAndRecordQuirks) {
    // Width 3 keys are 03, three bytes of the number, 01: 65536 is 03 00 00 01 01.
    const std::string idx(
        "\x04"
        "empty\x03\x00\x00\x01\x01"     // 65536
        "\x04\x03\x01\x00\x01\x01"      // 65537: empty text
        "no start\x03\x02\x00\x01\x01"  // 65538: no 04 before it
        "\x04"
        "late\x03\x03\x00\x01\x01",  // 65539
        40);
    open(idx, table({{65536, 0}, {65540, 40}}));
    EXPECT_EQ(reader_.GetDocument(65536), "empty");
    EXPECT_EQ(reader_.GetDocument(65537), "");
    // The walk back from 65538 finds 65537's 04: its key and the text between.
    EXPECT_EQ(reader_.GetDocument(65538), std::string("\x03\x01\x00\x01\x01no start", 13));
    EXPECT_EQ(reader_.GetDocument(65539), "late");

    // A key at the very start of the slice has nothing before it.
    open(std::string("\x03\x00\x00\x00\x01", 5), table({{0, 0}, {1, 5}}));
    EXPECT_EQ(reader_.GetDocument(0), "");
}

TEST_F(DocumentListReaderTest, TheFirstMatchingBlockCountsWhenTheTableIsOutOfOrder) {
    // Six one-record blocks; the table's numbers go 0, 10, 5, 20 and 5, 5, 9.
    std::string idx;
    std::int32_t at[6];
    for (int i = 0; i < 6; ++i) {
        at[i] = static_cast<std::int32_t>(idx.size());
        idx += rec3("b" + std::to_string(i), 100 + i);
    }
    const std::int32_t end = static_cast<std::int32_t>(idx.size());
    struct Case {
        std::string idy;
        int number;
        int block;
    };
    const Case cases[] = {
        {table({{0, at[0]}, {10, at[1]}, {5, at[2]}, {20, end}}), 7, 0},
        {table({{0, at[0]}, {10, at[1]}, {5, at[2]}, {20, end}}), 12, 2},
        {table({{0, at[0]}, {10, at[1]}, {5, at[2]}, {20, end}}), 4, 0},
        {table({{0, at[0]}, {10, at[1]}, {5, at[2]}, {20, end}}), 25, -1},
        // Ascending with repeated numbers: empty blocks are passed over.
        {table({{0, at[0]}, {5, at[1]}, {5, at[2]}, {9, at[3]}, {9, end}}), 5, 2},
        {table({{0, at[0]}, {5, at[1]}, {5, at[2]}, {9, at[3]}, {9, end}}), 9, -1},
        {table({{0, at[0]}, {5, at[1]}, {5, at[2]}, {9, at[3]}, {9, end}}), 4, 0},
        {table({{INT_MIN, at[0]}, {0, at[1]}, {INT_MAX, end}}), -7, 0},
        {table({{INT_MIN, at[0]}, {0, at[1]}, {INT_MAX, end}}), INT_MAX - 1, 1},
        {table({{INT_MIN, at[0]}, {0, at[1]}, {INT_MAX, end}}), INT_MAX, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        open(idx, c.idy);
        reader_.GetDocument(c.number);
        EXPECT_EQ(reader_.CurrentBlock(), c.block);
    }
}

TEST_F(DocumentListReaderTest, HostileTablesGiveNothingOrAnInputOutputError) {
    const std::string idx = kBlock0 + kBlock1;
    // Offsets past the end, a closing offset before the start, a count beyond int32.
    const std::string empty[] = {
        table({{0, kEnd + 100}, {4, kEnd + 200}}),
        table({{0, kOffset1}, {4, 0}}),
        table({{0, INT_MAX}, {4, INT_MIN}}),
    };
    for (const auto& idy : empty) {
        open(idx, idy);
        EXPECT_EQ(reader_.GetDocument(0), "");
        EXPECT_EQ(reader_.GetDocument(3), "");
    }
    // The count overflows 32 bits: the slice is still cut at the end of the file.
    open(idx, table({{0, 0}, {4, INT_MAX}}));
    EXPECT_EQ(reader_.GetDocument(3), "three");
    EXPECT_EQ(reader_.LoadedBytes(), idx.size());

    open(idx, table({{0, -8}, {4, kEnd}}));
    EXPECT_THROW(reader_.GetDocument(0), EInOutError);
    EXPECT_EQ(reader_.CurrentBlock(), -1);
}

}  // namespace
