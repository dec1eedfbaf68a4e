// The fan index: its reader on files spelled out byte by byte, and its writer
// checked through the reader and through the bytes it writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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
#include "indexfiles/FanIndexWriter.h"
#include "indexfiles/FileRead.h"
#include "indexfiles/TDoubleIndexer.h"

#include "../support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string le32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// 01 04 n (4 bytes) 03 02
std::string key(std::uint32_t n) {
    return std::string("\x01\x04", 2) + le32(n) + "\x03\x02";
}

std::string record(std::uint32_t n, const std::string& payload, char status = '0') {
    return key(n) + payload + status;
}

std::string table(std::initializer_list<std::pair<std::int32_t, std::int32_t>> entries) {
    std::string t;
    for (const auto& [first, offset] : entries)
        t += le32(static_cast<std::uint32_t>(first)) + le32(static_cast<std::uint32_t>(offset));
    return t;
}

// An entry: document number (3 bytes LE) and rank.
std::string entry(std::uint32_t document, std::uint8_t rank) {
    return le32(document).substr(0, 3) + static_cast<char>(rank);
}

// The entries of a list in document order, for lists the writer may have reordered.
std::vector<std::string> sortedEntries(const std::string& list) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 4 <= list.size(); i += 4) out.push_back(list.substr(i, 4));
    std::sort(out.begin(), out.end());
    return out;
}

class FanIndexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = tmp_.Path();
        idx_ = (dir_ / "IDX_FAN.IDX").string();
        idy_ = (dir_ / "IDX_FAN.IDY").string();
    }
    // Writes both files and opens a fresh reader on them.
    void open(const std::string& idx, const std::string& idy, int width = 4) {
        WriteFile(idx_, idx);
        WriteFile(idy_, idy);
        openReader(width);
    }
    void openReader(int width = 4) {
        reader_ = TDoubleIndexer();
        reader_.Open(idx_, width);
        reader_.LoadBlockTable();
    }
    std::vector<TBlockTableEntry> writtenTable() const {
        const std::string bytes = ReadFile(idy_);
        std::vector<TBlockTableEntry> t;
        for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8)
            t.push_back({static_cast<std::int32_t>(BytesToInt(bytes.data() + i, 4)),
                         static_cast<std::int32_t>(BytesToInt(bytes.data() + i + 4, 4))});
        return t;
    }

    TTempDir tmp_{"gate-fan"};
    fs::path dir_;
    std::string idx_, idy_;
    TDoubleIndexer reader_;
};

// ---- Reader -------------------------------------------------------------------

TEST_F(FanIndexTest, ListsRunFromTheirKeyToTheNextNumbersKeyLessTheStatusByte) {
    const std::string a = entry(7, 0) + entry(9, 100);
    const std::string b = entry(3, 101);
    // Block 0: numbers 0 and 1; block 1: number 2 and the closing key of 3. The list
    // of 1 needs the key of 2, the first eight bytes of block 1.
    const std::string block0 = record(0, a) + record(1, b);
    const std::string block1 = record(2, "") + key(3);
    const auto o1 = static_cast<std::int32_t>(block0.size());
    const auto end = static_cast<std::int32_t>(block0.size() + block1.size() - 8);
    open(block0 + block1, table({{0, 0}, {2, o1}, {3, end}}));

    EXPECT_EQ(reader_.GetOccurrences(0), a);
    EXPECT_EQ(reader_.GetOccurrences(1), b);
    EXPECT_EQ(reader_.CurrentBlock(), 0);
    EXPECT_EQ(reader_.GetOccurrences(2), "");
    EXPECT_EQ(reader_.CurrentBlock(), 1);
    // 3 is in no block: the search runs on block 1, which holds no key of 4.
    EXPECT_EQ(reader_.GetOccurrences(3), "");
    EXPECT_EQ(reader_.CurrentBlock(), 1);
}

TEST_F(FanIndexTest, AListNeedsTheKeyOfTheNextNumberAndTheStatusZero) {
    const std::string a = entry(1, 1);
    const std::string body = record(0, a) + record(1, a, '1') + record(2, a) + record(3, a);
    // No key of 4 after the list of 3: that list cannot be delimited.
    open(body, table({{0, 0}, {4, static_cast<std::int32_t>(body.size())}}));
    EXPECT_EQ(reader_.GetOccurrences(0), a);
    EXPECT_EQ(reader_.GetOccurrences(1), "");  // status '1'
    EXPECT_EQ(reader_.GetOccurrences(2), a);
    EXPECT_EQ(reader_.GetOccurrences(3), "");

    // A record without status byte: the byte before the next key is the key's 02.
    const std::string noStatus = key(0) + a + record(1, a) + key(2);
    open(noStatus, table({{0, 0}, {2, static_cast<std::int32_t>(noStatus.size() - 8)}}));
    EXPECT_EQ(reader_.GetOccurrences(0), "");
    EXPECT_EQ(reader_.GetOccurrences(1), a);
}

// The block of n is looked for from entry n / 100 - 1 on. Block 0 here spans 0 to
// 499, so 199 (from entry 0) is found in it and 200 and 250 (from entry 1) are not,
// until block 0 is loaded: a number in no block searches the block loaded before.
TEST_F(FanIndexTest, TheTableScanStartsAtEntryNumberDiv100Minus1) {
    const std::string body = record(199, "A199") + record(200, "A200") + record(201, "") +
                             record(250, "A250") + key(251);
    const auto end = static_cast<std::int32_t>(body.size());
    struct Case {
        const char* name;
        std::string idy;
    };
    const Case cases[] = {
        {"ascending", table({{0, 0}, {500, end}, {600, end}})},
        {"not ascending", table({{0, 0}, {500, end}, {450, end}, {600, end}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(body, c.idy);
        EXPECT_EQ(reader_.GetOccurrences(250), "");
        EXPECT_EQ(reader_.GetOccurrences(200), "");
        EXPECT_EQ(reader_.CurrentBlock(), -1);
        EXPECT_EQ(reader_.GetOccurrences(199), "A199");
        EXPECT_EQ(reader_.CurrentBlock(), 0);
        EXPECT_EQ(reader_.GetOccurrences(250), "A250");
        EXPECT_EQ(reader_.GetOccurrences(200), "A200");
        // -150 / 100 - 1 is -2: the scan starts at entry 0, where -150 is below all.
        EXPECT_EQ(reader_.GetOccurrences(-150), "");
    }
}

TEST_F(FanIndexTest, CompressedListsComeBackAsEntriesWithTheBytePlanesUndone) {
    const std::string planes = "\x11\x21\x12\x22\x13\x23\x14\x24";  // A1 B1 A2 B2 ...
    const std::string lh5 = MakeBlock(planes, TCompressMethod::Lh5);
    const std::string non = MakeBlock(planes + planes, TCompressMethod::Non);
    std::string otherMethod = lh5;
    otherMethod.replace(5, 3, "lh5");
    struct Case {
        const char* name;
        std::string payload, expected;
    };
    const Case cases[] = {
        {"LH5 block", lh5, "\x11\x12\x13\x14\x21\x22\x23\x24"},
        // Only "LH5" blocks are expanded; other ids come back header and all.
        {"NON block", non, non},
        {"lower-case id", otherMethod, otherMethod},
        {"magic alone", "SPIS\x1A", "SPIS\x1A"},
        // Eight bytes that begin like a compressed block are too short for one:
        // returned as they are, then merged as byte planes.
        {"short LH5 look-alike", "SPIS\x1ALH5",
         "SI\x1A"
         "HPSL5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = record(5, c.payload) + key(6);
        open(body, table({{5, 0}, {6, static_cast<std::int32_t>(body.size() - 8)}}));
        EXPECT_EQ(reader_.GetOccurrences(5), c.expected);
    }
}

TEST_F(FanIndexTest, DamagedCompressedListsRaise) {
    const std::string planes(400, '\x07');
    std::string badSum = MakeBlock(planes, TCompressMethod::Lh5);
    badSum[13] ^= 1;
    std::string huge = MakeBlock(planes, TCompressMethod::Lh5);
    const std::string claim = le32((1u << 26) + 1);
    huge.replace(8, 4, claim);
    std::string multi = MakeBlock(planes, TCompressMethod::Lh5);
    multi[12] = 1;

    const auto bodyWith = [](const std::string& payload) { return record(0, payload) + key(1); };
    const auto tableFor = [](const std::string& body) {
        return table({{0, 0}, {1, static_cast<std::int32_t>(body.size() - 8)}});
    };
    open(bodyWith(badSum), tableFor(bodyWith(badSum)));
    EXPECT_THROW(reader_.GetOccurrences(0), EBadChecksum);
    open(bodyWith(huge), tableFor(bodyWith(huge)));
    EXPECT_THROW(reader_.GetOccurrences(0), EFanListTooLarge);
    open(bodyWith(multi), tableFor(bodyWith(multi)));
    EXPECT_THROW(reader_.GetOccurrences(0), EInvalidHeaderArchiveType);
}

TEST_F(FanIndexTest, HostileTablesGiveEmptyListsOrAnInputOutputError) {
    const std::string body = record(0, "AAAA") + record(1, "BBBB") + key(2);
    const auto end = static_cast<std::int32_t>(body.size() - 8);
    struct Case {
        const char* name;
        std::string idy;
        bool throws;
    };
    const Case cases[] = {
        {"one entry", table({{0, 0}}), false},
        {"seven bytes", table({{0, 0}}).substr(0, 7), false},
        {"past the end", table({{0, 1000}, {2, 2000}}), false},
        {"end before start", table({{0, end}, {2, 0}}), false},
        {"huge count", table({{0, 0}, {2, INT_MAX}}), false},
        {"negative offset", table({{0, -5}, {2, end}}), true},
        {"most negative offset", table({{0, INT_MIN}, {2, INT_MAX}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(body, c.idy);
        if (c.throws) {
            EXPECT_THROW(reader_.GetOccurrences(0), EInOutError);
        } else {
            EXPECT_EQ(reader_.GetOccurrences(0), c.name == std::string("huge count") ? "AAAA" : "");
        }
    }
    // No block table: no file is read, so a missing IDX_FAN.IDX goes unnoticed.
    fs::remove(idy_);
    fs::remove(idx_);
    openReader();
    EXPECT_TRUE(reader_.BlockTable().empty());
    EXPECT_EQ(reader_.GetOccurrences(0), "");
    WriteFile(idy_, table({{0, 0}, {2, end}}));
    openReader();
    EXPECT_THROW(reader_.GetOccurrences(0), EInOutError);
}

// Widths other than the file's give wrong keys or wrong list bounds; whatever they
// find, they stay inside the block (the sanitizers check that).
TEST_F(FanIndexTest, AnyWidthIsStoredAsGivenAndStaysInsideTheBlock) {
    const std::string body = record(0, "") + record(1, "ABCD") + record(2, "") + key(3);
    for (int width : {INT_MIN, -1000, -5, -1, 0, 1, 2, 3, 4, 5, 7, 1000, INT_MAX}) {
        SCOPED_TRACE(width);
        open(body, table({{0, 0}, {3, static_cast<std::int32_t>(body.size() - 8)}}), width);
        EXPECT_EQ(reader_.NumberWidth(), width);
        for (std::int32_t n : {0, 1, 2, 3}) {
            const std::string list = reader_.GetOccurrences(n);
            EXPECT_LE(list.size(), body.size());
            if (width == 4) {
                EXPECT_EQ(list, n == 1 ? "ABCD" : "");
            }
        }
    }
}

TEST_F(FanIndexTest, ABlockIsReadOnceWhileItsNumbersAreAskedFor) {
    const std::string block0 = record(0, "AAAA") + record(1, "BBBB");
    const std::string block1 = record(2, "CCCC") + key(3);
    const auto o1 = static_cast<std::int32_t>(block0.size());
    open(block0 + block1, table({{0, 0}, {2, o1}, {3, o1 + 13}}));
    EXPECT_EQ(reader_.GetOccurrences(0), "AAAA");
    const std::uint64_t afterFirst = reader_.LoadedBytes();
    // Read from byte 0 itself (there is nothing before it): all ten extra bytes
    // lie past the block.
    EXPECT_EQ(afterFirst, block0.size() + 10);

    // Same sizes, other lists: only what is read again shows the change.
    std::string changed = block0 + block1;
    std::replace(changed.begin(), changed.end(), 'B', 'b');
    std::replace(changed.begin(), changed.end(), 'C', 'c');
    WriteFile(idx_, changed);
    EXPECT_EQ(reader_.GetOccurrences(1), "BBBB");
    EXPECT_EQ(reader_.LoadedBytes(), afterFirst);
    EXPECT_EQ(reader_.GetOccurrences(2), "cccc");
    EXPECT_EQ(reader_.LoadedBytes(), afterFirst + 2 + block1.size());
    EXPECT_EQ(reader_.GetOccurrences(1), "bbbb");

    // Open and LoadBlockTable forget the block.
    reader_.Open(idx_, 4);
    EXPECT_EQ(reader_.CurrentBlock(), -1);
}

// ---- Writer -------------------------------------------------------------------

// Lists of every shape: empty, short, long and repetitive (stored compressed),
// random (stored plain), with gaps between the numbers.
TEST_F(FanIndexTest, WrittenListsReadBackInAnyOrder) {
    std::mt19937 rng(20240611);
    std::map<std::uint32_t, std::string> lists;
    std::uint32_t n = 0;
    for (int i = 0; i < 700; ++i) {
        n += 1 + (rng() % 8 == 0 ? rng() % 30 : 0);
        std::string list;
        const std::size_t count = rng() % 5 == 0 ? rng() % 2000 : rng() % 12;
        const bool repetitive = rng() % 2 == 0;
        for (std::size_t k = 0; k < count; ++k)
            list += repetitive ? entry(static_cast<std::uint32_t>(k * 3), 100)
                               : entry(rng() & 0xFFFFFF, static_cast<std::uint8_t>(rng() % 102));
        lists[n] = list;
    }
    TFanIndexWriter writer(idx_);
    for (const auto& [number, list] : lists) writer.Add(number, list);
    writer.Finish();

    const std::uint32_t highest = lists.rbegin()->first;
    std::vector<std::int32_t> order;
    for (std::uint32_t k = 0; k <= highest + 2; ++k) order.push_back(static_cast<std::int32_t>(k));
    std::shuffle(order.begin(), order.end(), rng);
    openReader();
    for (std::int32_t k : order) {
        const auto it = lists.find(static_cast<std::uint32_t>(k));
        const std::string expected = it == lists.end() ? "" : it->second;
        EXPECT_EQ(sortedEntries(reader_.GetOccurrences(k)), sortedEntries(expected)) << k;
    }
    const std::string file = ReadFile(idx_);
    EXPECT_NE(file.find("SPIS\x1ALH5"), std::string::npos);

    // Blocks: at most 100 numbers, from the lowest, closed by the number after the
    // highest at the closing key, which ends the file.
    const auto t = writtenTable();
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t.front().firstNumber, static_cast<std::int32_t>(lists.begin()->first));
    EXPECT_EQ(t.front().offset, 0);
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        EXPECT_GT(t[i + 1].firstNumber, t[i].firstNumber);
        EXPECT_LE(t[i + 1].firstNumber - t[i].firstNumber, 100);
        EXPECT_GT(t[i + 1].offset, t[i].offset);
    }
    EXPECT_EQ(t.back().firstNumber, static_cast<std::int32_t>(highest + 1));
    EXPECT_EQ(static_cast<std::size_t>(t.back().offset) + 8, file.size());
    EXPECT_EQ(file.substr(file.size() - 8), key(highest + 1));
}

// The reader's table scan from entry n / 100 - 1 needs enough entries in front of
// the block of n; a writer that starts high puts empty blocks there.
TEST_F(FanIndexTest, WrittenListsReadBackWhateverTheLowestNumber) {
    for (std::uint32_t lowest : {0u, 1u, 99u, 100u, 101u, 199u, 200u, 250u, 1234u, 100000u}) {
        SCOPED_TRACE(lowest);
        {
            TFanIndexWriter writer(idx_);
            for (std::uint32_t k = lowest; k < lowest + 450; ++k)
                writer.Add(k, k % 3 == 0 ? "" : entry(k, static_cast<std::uint8_t>(k % 100)));
            writer.Finish();
        }
        openReader();
        for (std::uint32_t k = lowest; k < lowest + 450; ++k) {
            ASSERT_EQ(reader_.GetOccurrences(static_cast<std::int32_t>(k)),
                      k % 3 == 0 ? "" : entry(k, static_cast<std::uint8_t>(k % 100)))
                << k;
        }
        if (lowest > 0) {
            EXPECT_EQ(reader_.GetOccurrences(static_cast<std::int32_t>(lowest - 1)), "");
        }
    }
}

TEST_F(FanIndexTest, NarrowWidthsReadBackWithTheReaderAtTheSameWidth) {
    for (int width : {2, 3}) {
        SCOPED_TRACE(width);
        {
            TFanIndexWriter writer(idx_, width);
            for (std::uint32_t k = 0; k < 300; ++k) writer.Add(k, entry(k, 5) + entry(k + 1, 6));
            writer.Finish();
        }
        openReader(width);
        for (std::int32_t k = 0; k < 300; ++k)
            ASSERT_EQ(reader_.GetOccurrences(k), entry(static_cast<std::uint32_t>(k), 5) +
                                                     entry(static_cast<std::uint32_t>(k) + 1, 6));
    }
}

// Lists whose plain bytes would mislead the reader: holding the key of the next
// number (which then seems to end the list early), the key of a later number of
// the block (found ahead of its own), or the start of a compressed block.
TEST_F(FanIndexTest, TheWriterStoresCollidingListsInAFormTheReaderReadsRight) {
    const std::string holdsNextKey =
        entry(0x060401, 0) + entry(0x030000, 2);  // 01 04 06 00 | 00 00 03 02
    const std::string holdsLaterKey =
        entry(9, 1) + key(8).substr(0, 4) + key(8).substr(4) + entry(10, 2);
    const std::string looksCompressed = "SPIS\x1ALH5" + entry(1, 1);
    struct Case {
        const char* name;
        std::string list;
    };
    const Case cases[] = {{"next key", holdsNextKey},
                          {"later key", holdsLaterKey},
                          {"compressed look-alike", looksCompressed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::map<std::uint32_t, std::string> lists = {
            {4, entry(1, 1)}, {5, c.list}, {6, entry(2, 2)}, {7, ""}, {8, entry(3, 3)}};
        const auto readAll = [&] {
            std::map<std::uint32_t, std::string> got;
            openReader();
            for (const auto& [k, list] : lists)
                got[k] = reader_.GetOccurrences(static_cast<std::int32_t>(k));
            return got;
        };

        // Stored naively, plain, the lists come back wrong.
        std::string naive;
        for (const auto& [k, list] : lists) naive += record(k, list);
        WriteFile(idx_, naive + key(9));
        WriteFile(idy_, table({{4, 0}, {9, static_cast<std::int32_t>(naive.size())}}));
        std::map<std::uint32_t, std::string> got;
        try {
            got = readAll();
        } catch (const std::exception&) {
            // The look-alike is taken for a compressed block.
        }
        EXPECT_NE(got, lists);

        {
            TFanIndexWriter writer(idx_);
            for (const auto& [k, list] : lists) writer.Add(k, list);
            writer.Finish();
        }
        got = readAll();
        for (const auto& [k, list] : lists)
            EXPECT_EQ(sortedEntries(got[k]), sortedEntries(list)) << k;
    }
}

TEST_F(FanIndexTest, LongListsGetBlocksOfTheirOwn) {
    std::mt19937 rng(7);
    std::vector<std::string> lists;
    for (int k = 0; k < 60; ++k) {
        std::string list;
        const std::size_t count = k % 10 == 3 ? 30000 : 3;
        for (std::size_t i = 0; i < count; ++i) list += entry(rng() & 0xFFFFFF, 1);
        lists.push_back(list);
    }
    {
        TFanIndexWriter writer(idx_);
        for (std::size_t k = 0; k < lists.size(); ++k)
            writer.Add(static_cast<std::uint32_t>(k), lists[k]);
        writer.Finish();
    }
    openReader();
    for (std::size_t k = 0; k < lists.size(); ++k) {
        const std::uint64_t before = reader_.LoadedBytes();
        ASSERT_EQ(reader_.GetOccurrences(static_cast<std::int32_t>(k)), lists[k]) << k;
        // A short list never drags a long neighbour along.
        if (lists[k].size() < 100) {
            EXPECT_LE(reader_.LoadedBytes() - before, kFanBlockBytes + 10);
        }
    }
}

TEST_F(FanIndexTest, TheWriterRefusesWhatItCannotStore) {
    TFanIndexWriter writer(idx_);
    EXPECT_THROW(writer.Add(1, "abc"), std::invalid_argument);
    writer.Add(5, "");
    EXPECT_THROW(writer.Add(5, ""), std::invalid_argument);
    EXPECT_THROW(writer.Add(4, ""), std::invalid_argument);
    EXPECT_THROW(writer.Add(INT_MAX, ""), std::invalid_argument);
    // Empty lists up to there would need far more than 2 GiB.
    EXPECT_THROW(writer.Add(INT_MAX - 1, ""), std::runtime_error);
    writer.Finish();
    writer.Finish();
    EXPECT_THROW(writer.Add(6, ""), std::logic_error);

    // Width 2: the number after the highest must fit too.
    TFanIndexWriter narrow(idx_, 2);
    narrow.Add(65534, "");
    EXPECT_THROW(narrow.Add(65535, ""), std::invalid_argument);

    for (int width : {1, 5}) EXPECT_THROW(TFanIndexWriter(idx_, width), std::invalid_argument);
    EXPECT_THROW(TFanIndexWriter((dir_ / "missing" / "IDX_FAN.IDX").string()), std::runtime_error);
}

TEST_F(FanIndexTest, AFullDiskIsReportedWithTheSystemsText) {
    fs::create_symlink("/dev/full", idx_);
    TFanIndexWriter writer(idx_);
    try {
        for (std::uint32_t k = 0; k < 2000; ++k) writer.Add(k, entry(k, 1));
        writer.Finish();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos)
            << e.what();
    }
}

TEST_F(FanIndexTest, AnEmptyIndexHasNoBlocks) {
    TFanIndexWriter(idx_).Finish();
    EXPECT_EQ(ReadFile(idx_), "");
    EXPECT_EQ(ReadFile(idy_), "");
    openReader();
    EXPECT_EQ(reader_.GetOccurrences(0), "");
}

}  // namespace
