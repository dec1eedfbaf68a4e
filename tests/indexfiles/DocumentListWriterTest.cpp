// The document list writer: exact bytes, round trips through the reader, refusals.
#include "indexfiles/DocumentListWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

#include "indexfiles/DocumentText.h"
#include "indexfiles/TSimpleIndexer.h"

#include "../support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Fixture giving each test a fresh temporary directory and the list path; the block table lands
// beside it as DOC_FAN.IDY, which the tests read back by that name.
class DocumentListWriterTest : public ::testing::Test {
  protected:
    // tmp_ is built by its member initializer before SetUp runs, so its path is ready here.
    void SetUp() override {
        dir_ = tmp_.Path();
        idx_ = (dir_ / "DOC_FAN.IDX").string();
    }
    // Writes `docs` and checks that the reader gives every text back, and nothing
    // for the numbers between and next to them.
    void roundTrip(const std::map<std::uint32_t, std::string>& docs, int width,
                   std::size_t blockBytes) {
        {
            // The inner scope ends the writer's life before the reader opens the files.
            TDocumentListWriter writer(idx_, width, blockBytes);
            for (const auto& [n, text] : docs) writer.Add(n, text);
            writer.Finish();
        }
        TSimpleIndexer reader;
        reader.Open(idx_, width);
        reader.LoadBlockTable();
        checkTable(reader.BlockTable(), docs);
        // With no docs both bounds are 0, so only numbers 0 to 2 are probed; otherwise probing
        // starts two below the lowest number, clamped at 0, and ends two above the highest, so
        // gaps and both ends must read back as empty text.
        const std::int64_t first = docs.empty() ? 0 : docs.begin()->first;
        const std::int64_t last = docs.empty() ? 0 : docs.rbegin()->first;
        for (std::int64_t n = std::max<std::int64_t>(0, first - 2); n <= last + 2; ++n) {
            const auto it = docs.find(static_cast<std::uint32_t>(n));
            const std::string want = it == docs.end() ? "" : it->second;
            // ASSERT stops at the first wrong number, so one broken record gives one failure
            // instead of hundreds.
            ASSERT_EQ(reader.GetDocument(static_cast<std::int32_t>(n)), want) << n;
        }
    }

    // First offset 0, both fields ascending, a closing entry one above the last
    // number at the end of the file.
    void checkTable(const std::vector<TBlockTableEntry>& table,
                    const std::map<std::uint32_t, std::string>& docs) {
        // Even an empty list gets its closing entry, so the table is never empty.
        ASSERT_FALSE(table.empty());
        EXPECT_EQ(table.front().offset, 0);
        for (std::size_t i = 1; i < table.size(); ++i) {
            EXPECT_LT(table[i - 1].firstNumber, table[i].firstNumber);
            EXPECT_LT(table[i - 1].offset, table[i].offset);
        }
        // For docs 1, 0x030201 and 0x030202 the closing number is 0x030203; with no docs it is 0.
        EXPECT_EQ(table.back().firstNumber,
                  docs.empty() ? 0 : static_cast<std::int32_t>(docs.rbegin()->first + 1));
        // A closing offset equal to the file size marks where the last block ends.
        EXPECT_EQ(table.back().offset, static_cast<std::int32_t>(fs::file_size(idx_)));
    }

    TTempDir tmp_{"gate-docwriter"};
    fs::path dir_;
    std::string idx_;
};

TEST_F(DocumentListWriterTest, WritesRecordsAndTableByteForByte) {
    {
        TDocumentListWriter writer(idx_, 3, 10);  // a block closes once it holds 10 bytes
        // Each record is 04, the text, 03, the number in width little-endian bytes, then 01; this
        // one is 8 bytes, below the 10-byte threshold.
        writer.Add(1, "ab");
        // 0x030201 is stored as 01 02 03; this 11-byte record brings the block to 19 bytes,
        // reaching 10 and closing it.
        writer.Add(0x030201, "cdefg");
        // The 02 inside the text is written as '?', and this 9-byte record opens a new block at
        // offset 19.
        writer.Add(0x030202, "h\x02i");
        writer.Finish();
    }
    // The second record fills the first block; the third is in a block of its own.
    EXPECT_EQ(ReadFile(dir_ / "DOC_FAN.IDX"), std::string("\x04"
                                                          "ab\x03\x01\x00\x00\x01"
                                                          "\x04"
                                                          "cdefg\x03\x01\x02\x03\x01"
                                                          "\x04"
                                                          "h?i\x03\x02\x02\x03\x01",
                                                          28));
    // Entries are two 4-byte little-endian fields, first number then offset: (1, 0), (0x030202,
    // 0x13) and the closing (0x030203, 0x1c), where 0x1c is the 28-byte file size.
    EXPECT_EQ(ReadFile(dir_ / "DOC_FAN.IDY"), std::string("\x01\x00\x00\x00"
                                                          "\x00\x00\x00\x00"
                                                          "\x02\x02\x03\x00"
                                                          "\x13\x00\x00\x00"
                                                          "\x03\x02\x03\x00"
                                                          "\x1c\x00\x00\x00",
                                                          24));
}

TEST_F(DocumentListWriterTest, AnEmptyListHasOnlyTheClosingEntry) {
    {
        // Built with neither width nor block size given.
        TDocumentListWriter writer(idx_);
        writer.Finish();
        // A second Finish neither throws nor changes the files.
        writer.Finish();
    }
    EXPECT_EQ(ReadFile(dir_ / "DOC_FAN.IDX"), "");
    // A single closing entry: number 0 at offset 0, eight zero bytes.
    EXPECT_EQ(ReadFile(dir_ / "DOC_FAN.IDY"), std::string(8, '\0'));
    TSimpleIndexer reader;
    reader.Open(idx_, 3);
    reader.LoadBlockTable();
    EXPECT_EQ(reader.GetDocument(0), "");
}

TEST_F(DocumentListWriterTest, RandomListsReadBackForEveryWidthAndBlockSize) {
    std::mt19937 rng(613);
    for (int width : {2, 3, 4}) {
        // Block sizes from 0 through 50 to kDocumentBlockBytes vary how many records share a
        // block.
        for (std::size_t blockBytes : {std::size_t{0}, std::size_t{50}, kDocumentBlockBytes}) {
            SCOPED_TRACE("width " + std::to_string(width) + ", block bytes " +
                         std::to_string(blockBytes));
            std::map<std::uint32_t, std::string> docs;
            // Numbers start at 0 to 2 and rise by 1 to 4, leaving gaps; 400 records reach at most
            // 2 + 399 * 4 = 1598, within width 2.
            std::uint32_t n = rng() % 3;
            for (int i = 0; i < 400; ++i, n += 1 + rng() % 4) {
                std::string path(rng() % 40, '\0');
                // About one path byte in seven falls in 0 to 5, covering the mark bytes 01 to 04;
                // the rest may be any byte.
                for (char& c : path) c = static_cast<char>(rng() % 7 == 0 ? rng() % 6 : rng());
                // Date and size are random 32-bit values, not checked dates.
                const std::string text = MakeDocumentText(path, rng(), rng(), 'F');
                docs[n] = text;
            }
            roundTrip(docs, width, blockBytes);
        }
    }
}

// The shortest texts allowed, made of bytes that keys are made of, after numbers
// whose bytes are 01 and 03: no key may be found anywhere but at its record.
TEST_F(DocumentListWriterTest, ShortTextsBetweenKeyLikeNumbersReadBackExactly) {
    const char alphabet[] = {'\0', '\x05', '\xff', 'a'};
    const std::uint32_t starts[] = {0x0301, 0x02FF00, 0x0300FF00};
    std::mt19937 rng(4);
    for (int width : {2, 3, 4}) {
        SCOPED_TRACE("width " + std::to_string(width));
        std::map<std::uint32_t, std::string> docs;
        // Starts are stored as 01 03, 00 FF 02 and 00 FF 00 03, so counting up soon carries into
        // low bytes of 00, 01 and 03, the bytes keys are made of.
        std::uint32_t n = starts[width - 2];
        for (int i = 0; i < 2000; ++i, n += 1 + rng() % 3) {
            // Text length is width - 2 or one more: 0 to 1 byte at width 2, 1 to 2 at width 3, 2
            // to 3 at width 4, the shortest lengths the refusals below still accept.
            std::string text(static_cast<std::size_t>(width - 2) + rng() % 2, '\0');
            for (char& c : text) c = alphabet[rng() % 4];
            docs[n] = text;
        }
        // A 64-byte threshold puts many block boundaries among the 2000 records.
        roundTrip(docs, width, 64);
    }
}

TEST_F(DocumentListWriterTest, RefusesWhatCannotBeReadBack) {
    const std::string text = "text";
    // Widths below 2 or above 4 are refused at construction.
    EXPECT_THROW(TDocumentListWriter(idx_, 1), std::invalid_argument);
    EXPECT_THROW(TDocumentListWriter(idx_, 5), std::invalid_argument);

    struct Case {
        const char* what;
        int width;
        std::uint32_t number;
        std::string text;
    };
    // Each refused number is one past what its width can hold, or at width 4 one whose closing
    // number would pass INT_MAX; texts shorter than width - 2 are refused as well.
    const Case cases[] = {
        {"width 2, 65536", 2, 65536, text},
        {"width 3, 2^24", 3, 1u << 24, text},
        {"width 4, 2^31 - 1 leaves no closing number", 4, INT_MAX, text},
        {"width 4, 2^31", 4, 0x80000000u, text},
        // 0x030000 "a", 0x030001 "" would spell the key of 0x030401: 03 01 04 03 01.
        {"width 3, empty", 3, 7, ""},
        {"width 4, one byte", 4, 7, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh writer for each case, so one refusal cannot bear on the next.
        TDocumentListWriter writer(idx_, c.width);
        EXPECT_THROW(writer.Add(c.number, c.text), std::invalid_argument);
    }

    TDocumentListWriter writer(idx_, 3);
    writer.Add(5, "five");
    // Duplicate and falling numbers are refused, and the refused calls leave no trace in the file,
    // as the reads below show.
    EXPECT_THROW(writer.Add(5, "again"), std::invalid_argument);
    EXPECT_THROW(writer.Add(4, "four"), std::invalid_argument);
    writer.Add(0xFFFFFF, "last");
    writer.Finish();
    EXPECT_THROW(writer.Add(0x1000000 - 1, "after"), std::logic_error);

    TSimpleIndexer reader;
    reader.Open(idx_, 3);
    reader.LoadBlockTable();
    EXPECT_EQ(reader.GetDocument(5), "five");
    EXPECT_EQ(reader.GetDocument(0xFFFFFF), "last");
    // The last number 0xFFFFFF still gets its closing number 0x1000000 in the 4-byte table field,
    // though it needs four bytes.
    EXPECT_EQ(reader.BlockTable().back().firstNumber, 0x1000000);
}

TEST_F(DocumentListWriterTest, TheWidestNumbersReadBack) {
    // 0x7FFFFFFE is the highest number width 4 accepts, its closing number being INT_MAX.
    std::map<std::uint32_t, std::string> docs = {{0, "abc"}, {0xFFFF, "cde"}, {0x7FFFFFFE, "efgh"}};
    {
        TDocumentListWriter writer(idx_, 4);
        for (const auto& [n, t] : docs) writer.Add(n, t);
        writer.Finish();
    }
    TSimpleIndexer reader;
    reader.Open(idx_, 4);
    reader.LoadBlockTable();
    for (const auto& [n, t] : docs) EXPECT_EQ(reader.GetDocument(static_cast<std::int32_t>(n)), t);
    EXPECT_EQ(reader.BlockTable().back().firstNumber, INT_MAX);
}

TEST_F(DocumentListWriterTest, AFileThatCannotBeCreatedRaisesWithTheReason) {
    try {
        TDocumentListWriter writer((dir_ / "missing" / "DOC_FAN.IDX").string());
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The exception text carries the system's reason for the missing parent directory.
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos)
            << e.what();
    }
}

}  // namespace
