// The content file: its reader on files spelled out byte by byte, and its writer
// checked through the reader and through the bytes it writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "compress/CompressBlock.h"
#include "compress/CompressErrors.h"
#include "compress/ExpandString.h"
#include "indexfiles/ContentFileWriter.h"
#include "indexfiles/TContentIndexer.h"

#include "../support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Four bytes of v, least significant first, as the files store their numbers.
std::string le32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// 04 r (4 bytes) 03 02 text 01 04
std::string rec(std::uint32_t r, const std::string& text) {
    return "\x04" + le32(r) + "\x03\x02" + text + "\x01\x04";
}

// Each entry is a record number, then its block's byte offset in IDX_CON.IDX, both as four
// little-endian bytes. Negative values keep their two's-complement bytes.
std::string table(std::initializer_list<std::pair<std::int32_t, std::int32_t>> entries) {
    std::string t;
    for (const auto& [first, offset] : entries)
        t += le32(static_cast<std::uint32_t>(first)) + le32(static_cast<std::uint32_t>(offset));
    return t;
}

// Number of this process's descriptors open on `path`.
int openDescriptorsOn(const fs::path& path) {
    int n = 0;
    std::error_code ec;
    // If /proc/self/fd cannot be opened, the iterator is empty and the count is 0.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkEc;
        // A link that cannot be read gives an empty path, which never equals path.
        if (fs::read_symlink(entry.path(), linkEc) == path) ++n;
    }
    return n;
}

// Each test gets its own directory. The reader is opened on IDX_CON.IDX alone, yet is expected to
// read the block table written to IDX_CON.IDY beside it.
class ContentFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = tmp_.Path();
        idx_ = (dir_ / "IDX_CON.IDX").string();
        idy_ = (dir_ / "IDX_CON.IDY").string();
    }
    // A fresh reader on both files, as the result page makes one per extract.
    std::string content(std::int32_t r) {
        // A new reader for every call, so no block loaded for one case is reused by the next.
        TContentIndexer reader;
        reader.Open(idx_);
        return reader.GetContent(r);
    }
    // Both files are rewritten first, so a case fully replaces the previous case's files.
    std::string content(const std::string& idx, const std::string& idy, std::int32_t r) {
        WriteFile(idx_, idx);
        WriteFile(idy_, idy);
        return content(r);
    }

    TTempDir tmp_{"gate-content"};
    fs::path dir_;
    std::string idx_, idy_;
};

// ---- Reader -------------------------------------------------------------------

TEST_F(ContentFileTest, ExtractsAreTheTextsBetweenTheirKeyAndTheNext0104) {
    // After the pad byte "P", record 4's key has 03 03 rather than 03 02, so it has no text.
    // Record 5's text ends at its first 01 04. 1025 is stored as 01 04 00 00, so its key itself
    // holds the end mark. The last record has no 01 04, so 3 reads as empty.
    const std::string block =
        rec(0, "zero") + rec(1, "") + rec(2, "two\r\n<b>") + "\x04" + le32(4) + "\x03\x03" +
        "bad key\x01\x04" + rec(5, std::string("cut\x01\x04here", 9)) +
        rec(1025, "key holds 01 04") + "\x04" + le32(3) + "\x03\x02" + "no end";  // 01 04 missing
    // One block runs from offset 1, just past the pad byte, to the end of the file and covers
    // numbers 0 up to 1999.
    const std::string idy = table({{0, 1}, {2000, static_cast<std::int32_t>(1 + block.size())}});
    struct Case {
        std::int32_t r;
        std::string text;
    };
    const Case cases[] = {{0, "zero"}, {1, ""}, {2, "two\r\n<b>"},         {3, ""}, {4, ""},
                          {5, "cut"},  {6, ""}, {1025, "key holds 01 04"}, {-1, ""}};
    for (const Case& c : cases) EXPECT_EQ(content("P" + block, idy, c.r), c.text) << c.r;

    TContentIndexer reader;
    reader.Open(idx_);
    reader.LoadBlock(7);
    // Data holds only the loaded block's bytes, from its offset to the closing offset, without the
    // pad byte.
    EXPECT_EQ(reader.Data(), block);
    EXPECT_EQ(reader.BlockTable(),
              (std::vector<TBlockTableEntry>{{0, 1},
                                             {2000, 1 + static_cast<std::int32_t>(block.size())}}));
}

// The table gives the block's exact first byte; the reader passes offset + 2 to
// the slice reader, which takes 2 off again. A read from two bytes early would cut
// the block's end and break a compressed block's header.
TEST_F(ContentFileTest, BlocksAreReadFromTheirExactOffset) {
    const std::string records = rec(10, "ten") + rec(11, "eleven");
    struct Form {
        const char* name;
        std::string bytes;
    };
    // The same records are stored plain, in a NON block and in an LH5 block, and each form must
    // expand back to the records.
    const Form forms[] = {{"plain", records},
                          {"NON", MakeBlock(records, TCompressMethod::Non)},
                          {"LH5", MakeBlock(records, TCompressMethod::Lh5)}};
    for (const Form& form : forms) {
        // Pads 1 and 2 place the block so that two bytes before it is at or before the file's
        // first byte.
        for (std::size_t pad : {1, 2, 3, 5, 100}) {
            SCOPED_TRACE(std::string(form.name) + " after " + std::to_string(pad));
            const auto at = static_cast<std::int32_t>(pad);
            const std::string idx = std::string(pad, '\x01') + form.bytes;
            const std::string idy =
                table({{10, at}, {12, at + static_cast<std::int32_t>(form.bytes.size())}});
            EXPECT_EQ(content(idx, idy, 10), "ten");
            EXPECT_EQ(content(idx, idy, 11), "eleven");
        }
    }
}

// A block starts at the last entry whose first number is at most r, provided its
// offset is above 0, and ends at the next entry with a larger first number.
TEST_F(ContentFileTest, TheBlockOfARecordNeedsAnOffsetAbove0AndAnEntryAfterIt) {
    const std::string block = rec(0, "zero") + rec(1, "one") + rec(2, "two");
    const std::string idx = "P" + block;
    // The file size, used as the single block's closing offset.
    const auto end = static_cast<std::int32_t>(idx.size());
    struct Case {
        const char* name;
        std::string idy;
        std::int32_t r;
        std::string text;
    };
    // Per these cases, empty text comes from: a start offset of 0 or below, a missing or zero
    // closing offset, a start past the file, or an end before the start. The closing entry's own
    // number lies in no block. Bytes after the last whole eight-byte entry are ignored. An end far
    // past the file still reads up to the file's end. Where offset + 2 would pass INT_MAX, the
    // case expects no text.
    const Case cases[] = {
        {"plain", table({{0, 1}, {3, end}}), 1, "one"},
        {"offset 0", table({{0, 0}, {3, end}}), 1, ""},
        {"negative offset", table({{0, -4}, {3, end}}), 1, ""},
        {"no closing entry", table({{0, 1}}), 1, ""},
        {"closing offset 0", table({{0, 1}, {3, 0}}), 1, ""},
        // 0's entry has offset 0; the entries after it only close a block that
        // begins above 0, so 0 has none, although 1's block holds its record.
        {"passed over", table({{0, 0}, {1, 1}, {3, end}}), 0, ""},
        {"passed over, next", table({{0, 0}, {1, 1}, {3, end}}), 1, "one"},
        {"at the closing number", table({{0, 1}, {3, end}}), 3, ""},
        {"trailing bytes ignored", table({{0, 1}, {3, end}}) + "xyz", 2, "two"},
        {"past the end", table({{0, 1000}, {3, 2000}}), 1, ""},
        {"end before start", table({{0, 10}, {3, 5}}), 1, ""},
        {"end far past the file", table({{0, 1}, {3, INT_MAX}}), 2, "two"},
        {"start beyond 2^31 - 3", table({{0, INT_MAX - 1}, {3, INT_MAX}}), 1, ""},
    };
    // Every case rewrites both files, so no table leaks into the next case.
    for (const Case& c : cases) EXPECT_EQ(content(idx, c.idy, c.r), c.text) << c.name;
}

// Either file missing gives empty text, not an error.
TEST_F(ContentFileTest, MissingFilesGiveNoExtract) {
    const std::string idx = "P" + rec(0, "zero");
    const std::string idy = table({{0, 1}, {1, static_cast<std::int32_t>(idx.size())}});
    EXPECT_EQ(content(idx, idy, 0), "zero");
    fs::remove(idy_);
    EXPECT_EQ(content(0), "");
    WriteFile(idy_, idy);
    fs::remove(idx_);
    EXPECT_EQ(content(0), "");  // no block table is read for a missing IDX_CON.IDX
    TContentIndexer reader;
    reader.Open(idx_);
    EXPECT_TRUE(reader.BlockTable().empty());
    // A directory in place of the content file also gives empty text.
    fs::create_directory(idx_);
    EXPECT_EQ(content(0), "");
}

TEST_F(ContentFileTest, DamagedBlocksRaiseAndLeaveNoFileOpen) {
    const std::string records = rec(0, std::string(300, 'x'));
    std::string badSum = MakeBlock(records, TCompressMethod::Lh5);
    // Flipping one bit of byte 13 of the LH5 block must raise EBadChecksum.
    badSum[13] ^= 1;
    std::string huge = MakeBlock(records, TCompressMethod::Non);
    // Bytes 8 to 11 set to 16 MiB + 1 (16777217) must raise EContentBlockTooLarge. Exactly 16u <<
    // 20 = 16777216 still reads the 300 bytes.
    huge.replace(8, 4, le32((16u << 20) + 1));
    std::string justFits = MakeBlock(records, TCompressMethod::Non);
    justFits.replace(8, 4, le32(16u << 20));
    const auto idyFor = [](const std::string& block) {
        return table({{0, 1}, {1, 1 + static_cast<std::int32_t>(block.size())}});
    };
    EXPECT_THROW(content("P" + badSum, idyFor(badSum), 0), EBadChecksum);
    // Even after a throw, no descriptor remains open on the content file.
    EXPECT_EQ(openDescriptorsOn(idx_), 0);
    EXPECT_THROW(content("P" + huge, idyFor(huge), 0), EContentBlockTooLarge);
    EXPECT_EQ(openDescriptorsOn(idx_), 0);
    EXPECT_EQ(content("P" + justFits, idyFor(justFits), 0), std::string(300, 'x'));
    EXPECT_EQ(openDescriptorsOn(idx_), 0);
}

// ---- Writer -------------------------------------------------------------------

TEST_F(ContentFileTest, WrittenExtractsReadBack) {
    // A fixed seed, so every run writes the same 250 records.
    std::mt19937 rng(99);
    std::map<std::int32_t, std::string> extracts;
    std::int32_t r = 0;
    for (int i = 0; i < 250; ++i) {
        // Numbers mostly rise by 1. About one step in ten adds up to 49 more, leaving gaps with no
        // record.
        r += 1 + (rng() % 10 == 0 ? static_cast<std::int32_t>(rng() % 50) : 0);
        // A quarter of the texts run up to 2999 bytes and the rest up to 199. One in five is
        // random bytes, which can include 01 to 04.
        std::string text(rng() % 4 == 0 ? rng() % 3000 : rng() % 200, '\0');
        const bool binary = rng() % 5 == 0;
        for (char& c : text)
            c = binary ? static_cast<char>(rng()) : static_cast<char>('a' + rng() % 26);
        extracts[r] = text;
    }
    // 1025 is stored as 01 04 00 00, so this key holds the end mark inside it.
    extracts[1025] = "the key of 1025 holds 01 04";
    // A 700-byte block size forces many blocks. The second pass uses kContentBlockBytes.
    for (std::size_t blockBytes : {std::size_t{700}, kContentBlockBytes}) {
        SCOPED_TRACE(blockBytes);
        {
            TContentFileWriter writer(idx_, blockBytes);
            for (const auto& [number, text] : extracts) writer.Add(number, text);
            writer.Finish();
        }
        // Every record, and the numbers around each, which have none.
        const std::int32_t highest = extracts.rbegin()->first;
        // -1, 0, each record number and the number after it, so the gaps are asked about too.
        std::vector<std::int32_t> asked = {-1, 0};
        for (const auto& [number, text] : extracts) asked.insert(asked.end(), {number, number + 1});
        for (std::int32_t k : asked) {
            const auto it = extracts.find(k);
            std::string expected = it == extracts.end() ? "" : it->second;
            // Bytes 01 to 04 in a text are expected back as "?", so the expected texts are mapped
            // the same way.
            for (char& c : expected) {
                if (c >= '\x01' && c <= '\x04') c = '?';
            }
            // ASSERT stops at the first wrong number, instead of reporting every number after it.
            ASSERT_EQ(content(k), expected) << k;
        }

        // The pad byte, then blocks from offset 1 on, each expanding to whole
        // records, at most blockBytes of them unless a block holds one record;
        // the closing entry holds the number after the highest and the file size.
        const std::string idx = ReadFile(idx_);
        TContentIndexer reader;
        reader.Open(idx_);
        const auto& t = reader.BlockTable();
        // At least one block plus the closing entry.
        ASSERT_GE(t.size(), 2u);
        EXPECT_EQ(t.front().offset, 1);
        EXPECT_EQ(t.back().firstNumber, highest + 1);
        EXPECT_EQ(static_cast<std::size_t>(t.back().offset), idx.size());
        for (std::size_t i = 0; i + 1 < t.size(); ++i) {
            ASSERT_LT(t[i].firstNumber, t[i + 1].firstNumber);
            ASSERT_LT(t[i].offset, t[i + 1].offset);
            // Each block, cut from its offset to the next entry's offset, must expand on its own.
            const std::string expanded = ExpandString(std::string_view(idx).substr(
                static_cast<std::size_t>(t[i].offset),
                static_cast<std::size_t>(t[i + 1].offset - t[i].offset)));
            ASSERT_EQ(expanded.substr(0, 5),
                      "\x04" + le32(static_cast<std::uint32_t>(t[i].firstNumber)));
            ASSERT_EQ(expanded.substr(expanded.size() - 2), "\x01\x04");
            // "01 04 04" marks the end of one record running into the next, so its absence means a
            // single record, which may exceed blockBytes.
            const bool oneRecord = expanded.find("\x01\x04\x04") == std::string::npos;
            if (!oneRecord) {
                ASSERT_LE(expanded.size(), blockBytes);
            }
        }
    }
}

// A text longer than kMaxExtractBytes is stored cut to that length, and its neighbours are
// unchanged.
TEST_F(ContentFileTest, TheWriterCutsOverlongExtracts) {
    const std::string longText(kMaxExtractBytes + 10, 'L');
    {
        TContentFileWriter writer(idx_);
        writer.Add(0, "a");
        writer.Add(1, longText);
        writer.Add(2, "c");
        writer.Finish();
    }
    EXPECT_EQ(content(0), "a");
    EXPECT_EQ(content(1), longText.substr(0, kMaxExtractBytes));
    EXPECT_EQ(content(2), "c");
}

// Numbers must be at least 0, below INT_MAX and strictly rising. A repeat or a lower number raises
// invalid_argument. INT_MAX - 1 is accepted, since its closing number INT_MAX still fits.
TEST_F(ContentFileTest, TheWriterRefusesWhatItCannotStore) {
    TContentFileWriter writer(idx_);
    EXPECT_THROW(writer.Add(-1, "x"), std::invalid_argument);
    EXPECT_THROW(writer.Add(INT_MAX, "x"), std::invalid_argument);
    writer.Add(3, "x");
    EXPECT_THROW(writer.Add(3, "x"), std::invalid_argument);
    EXPECT_THROW(writer.Add(2, "x"), std::invalid_argument);
    writer.Add(INT_MAX - 1, "last");
    writer.Finish();
    // A second Finish is allowed, but Add after Finish raises logic_error.
    writer.Finish();
    EXPECT_THROW(writer.Add(INT_MAX - 1, "x"), std::logic_error);
    EXPECT_EQ(content(INT_MAX - 1), "last");

    // A directory that does not exist fails in the constructor with runtime_error.
    EXPECT_THROW(TContentFileWriter((dir_ / "missing" / "IDX_CON.IDX").string()),
                 std::runtime_error);
}

TEST_F(ContentFileTest, AFullDiskIsReportedWithTheSystemsText) {
    // /dev/full can be opened, but every write to it fails with ENOSPC.
    fs::create_symlink("/dev/full", idx_);
    try {
        TContentFileWriter writer(idx_);
        std::mt19937 rng(1);
        // 200 records of 1000 bytes each, so writes are sure to reach the device. The error may
        // come from Add or from Finish.
        for (std::int32_t k = 0; k < 200; ++k) {
            std::string text(1000, '\0');
            for (char& c : text) c = static_cast<char>('a' + rng() % 26);
            writer.Add(k, text);
        }
        writer.Finish();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The message must carry the system's own text for the error.
        EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos)
            << e.what();
    }
}

// Finish with no records writes just one zero pad byte and an empty block table, and any read
// gives empty text.
TEST_F(ContentFileTest, AnEmptyContentFileHoldsThePadByteAndNoBlocks) {
    TContentFileWriter(idx_).Finish();
    EXPECT_EQ(ReadFile(idx_), std::string(1, '\0'));
    EXPECT_EQ(ReadFile(idy_), "");
    EXPECT_EQ(content(0), "");
}

}  // namespace
