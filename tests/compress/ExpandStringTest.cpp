/*
 * Tests ExpandString and TCompress::ExpandStream, using headers built here and LH5 vectors from
 * the test data directory. Input that is no block comes back unchanged. Stored blocks follow the
 * checksum rules, and LH5 blocks are tried with extra, missing and zero-length data. A failed
 * block must leave no decoder state behind, refused blocks raise exact error types and messages,
 * and expansion starts and ends at the streams' positions.
 */
#include "compress/ExpandString.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <thread>
#include <typeindex>
#include <vector>

#include "Lh5TestStream.h"
#include "compress/BlockHeader.h"
#include "compress/ByteStream.h"
#include "compress/CompressErrors.h"
#include "compress/TCompress.h"

namespace {

// Reads a vector file as raw bytes from GATE_TEST_DATA_DIR/lh5; if it cannot be opened the test
// fails and an empty string is returned.
std::string readVector(const std::string& name) {
    std::ifstream in(std::string(GATE_TEST_DATA_DIR) + "/lh5/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a header from any field values, consistent or not, then appends the payload as given.
std::string block(std::string id, std::int32_t size, std::uint32_t checksum,
                  std::string_view payload, std::uint8_t archiveType = 0,
                  std::int32_t reserved = 0) {
    TBlockHeader h;
    h.methodId = std::move(id);
    h.expandedSize = size;
    h.archiveType = archiveType;
    h.checksum = checksum;
    h.reserved = reserved;
    return h.EncodeTo() + std::string(payload);
}

std::uint32_t sum(std::string_view bytes) {
    return AddByteSum(0, bytes);
}

// Takes the size and checksum from the original, so a damaged packed stream shows up as
// EBadChecksum.
std::string lh5Block(std::string_view packed, std::string_view original) {
    return block("LH5", std::int32_t(original.size()), sum(original), packed);
}

TEST(ExpandString, InputThatIsNoBlockComesBackUnchanged) {
    const std::string magic("SPIS\x1A", 5);
    const std::string valid = block("NON", 3, 0, "abc");
    // Each input lacks a full 21-byte header with the exact magic at offset 0. The 22-byte run is
    // long enough but has no magic.
    const std::string inputs[] = {
        "",
        "abc",
        magic + std::string(16, '\0'),         // 21 bytes: too short even with the magic
        magic + "LH5" + std::string(13, 'x'),  // the same with a method id
        std::string(22, 'x'),
        "SPIS\x1B" + valid.substr(5),  // magic off by one byte
        "x" + valid,                   // magic not at the start
    };
    for (const auto& input : inputs) EXPECT_EQ(ExpandString(input), input);
}

TEST(ExpandString, StoredBlocks) {
    struct Case {
        const char* what;
        std::string input;
        std::string expected;  // empty: EBadChecksum
    };
    const Case cases[] = {
        {"checksum 0 is not checked", block("NON", 99, 0, "abc"), "abc"},
        {"matching checksum", block("NON", 3, sum("abc"), "abc"), "abc"},
        {"wrong checksum", block("NON", 3, sum("abc") + 1, "abc"), ""},
        // Everything after the header is payload, and counted.
        {"trailing bytes are payload", block("NON", 3, sum("abc\xFF"), "abc\xFF"), "abc\xFF"},
        {"trailing bytes count in the sum", block("NON", 3, sum("abc"), "abc\xFF"), ""},
        {"negative reserved field counts as 0", block("NON", 3, 0, "abc", 0, -1), "abc"},
        {"payload across several buffers",
         block("NON", 20000, sum(std::string(20000, '\x81')), std::string(20000, '\x81')),
         std::string(20000, '\x81')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty expected string stands for EBadChecksum.
        if (c.expected.empty())
            EXPECT_THROW(ExpandString(c.input), EBadChecksum);
        else
            EXPECT_TRUE(ExpandString(c.input) == c.expected);
    }
}

TEST(ExpandString, Lh5BlocksOfIndependentVectors) {
    for (const char* name : {"few", "text", "runs", "skewed", "far", "mixed"}) {
        SCOPED_TRACE(name);
        const std::string packed = readVector(std::string(name) + ".lh5");
        const std::string original = readVector(std::string(name) + ".out");
        EXPECT_TRUE(ExpandString(lh5Block(packed, original)) == original);
    }
}

TEST(ExpandString, Lh5BlockEdges) {
    const std::string packed = readVector("text.lh5");
    const std::string original = readVector("text.out");
    // Bytes after the stream are never decoded.
    EXPECT_TRUE(ExpandString(lh5Block(packed + std::string(3000, '\xFF'), original)) == original);
    // A stream cut short decodes zero bits up to the size, and the sum tells.
    EXPECT_THROW(ExpandString(lh5Block(packed.substr(0, packed.size() / 2), original)),
                 EBadChecksum);
    // Dropping only the last byte of the stream is enough to change the sum.
    EXPECT_THROW(ExpandString(lh5Block(packed.substr(0, packed.size() - 1), original)),
                 EBadChecksum);

    // Size 0 or below decodes nothing; the checksum must then be 0.
    EXPECT_EQ(ExpandString(block("LH5", 0, 0, packed)), "");
    EXPECT_EQ(ExpandString(block("LH5", -5, 0, packed)), "");
    EXPECT_THROW(ExpandString(block("LH5", 0, 1, packed)), EBadChecksum);

    // No custom handler: nothing is written, which passes only with checksum 0.
    EXPECT_EQ(ExpandString(block("CUS", 10, 0, "payload")), "");
    EXPECT_THROW(ExpandString(block("CUS", 10, 1, "payload")), EBadChecksum);
}

// Each block is first expanded on a thread of its own to get a reference result. All are then
// expanded in turn on this thread, so a bad table or a cut stream must not change what the next
// block gives.
TEST(ExpandString, ABlockAfterAFailedOneExpandsAsOnAFreshThread) {
    // Each thread keeps one decoder for all the blocks it expands.
    const std::string text = readVector("text.lh5");
    const std::string textOut = readVector("text.out");
    const std::string few = readVector("few.lh5");
    const std::string fewOut = readVector("few.out");
    const std::string blocks[] = {
        lh5Block(text, textOut),
        block("LH5", 3, 0, std::string("\x00\x01\x0F\xFF\xFF\xFF", 6)),  // bad table
        lh5Block(text.substr(0, text.size() / 2), textOut),              // cut short
        lh5Block(few, fewOut),
        lh5Block(text.substr(0, 40), textOut.substr(0, 100)),  // ends inside a block
        lh5Block(text, textOut),
    };
    const auto expand = [](const std::string& input) {
        TMemoryStream source{std::string(input)};
        TMemoryStream dest;
        try {
            TCompress().ExpandStream(dest, source);
        } catch (const ECompressError& e) {
            // The error text carries the partial output, so what was written before the failure
            // must match too.
            return std::string("error: ") + e.what() + " after " + dest.release();
        }
        return dest.release();
    };
    std::vector<std::string> fresh;
    for (const std::string& input : blocks)
        std::thread([&] { fresh.push_back(expand(input)); }).join();
    for (std::size_t i = 0; i < std::size(blocks); ++i) EXPECT_EQ(expand(blocks[i]), fresh[i]) << i;
    EXPECT_EQ(fresh.front(), textOut);
    EXPECT_EQ(fresh[3], fewOut);
}

TEST(ExpandString, RefusedBlocksRaiseTheirErrors) {
    struct Case {
        std::string input;
        std::type_index type;
        const char* message;
    };
    const std::type_index unrecognized = typeid(EUnrecognizedCompressionMethod);
    // Each case needs the exact dynamic type and message, not just an ECompressError.
    const Case cases[] = {
        {block("lh5", 3, 0, "abc"), unrecognized,
         "Unrecognized compression method: \"lh5\" in header"},
        {block("LH6", 3, 0, "abc"), unrecognized,
         "Unrecognized compression method: \"LH6\" in header"},
        {block("RLE", 3, 0, "abc"), unrecognized, "RLE expansion disabled in this build"},
        {block("LZH", 3, 0, "abc"), unrecognized, "LZH1 expansion disabled in this build"},
        {block("NON", 3, 0, "abc", 1), typeid(EInvalidHeaderArchiveType),
         "Expand can't handle caMulti archive type in compressed header"},
        // The archive type is checked before the method, the reserved field before
        // the refusals.
        {block("lh5", 3, 0, "abc", 0xFF), typeid(EInvalidHeaderArchiveType),
         "Expand can't handle caMulti archive type in compressed header"},
        {block("NON", 3, 0, "abc", 0, 1), typeid(EReservedHeaderField),
         "Compressed header has a nonzero reserved field; block refused"},
        {block("RLE", 3, 0, "abc", 0, 7), typeid(EReservedHeaderField),
         "Compressed header has a nonzero reserved field; block refused"},
        {block("LH5", 3, 0, std::string("\x00\x01\x0F\xFF\xFF\xFF", 6)), typeid(ELZHBadDecodeTable),
         "Bad decode table in archive!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            ExpandString(c.input);
            ADD_FAILURE() << "no error";
        } catch (const ECompressError& e) {
            EXPECT_EQ(std::type_index(typeid(e)), c.type);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(TCompress, ExpandsFromAndToTheStreamsPositions) {
    const std::string packed = readVector("few.lh5");
    const std::string original = readVector("few.out");
    // The source is read from offset 4, past "junk", and the output is written from offset 2,
    // after "XY".
    TMemoryStream source("junk" + lh5Block(packed, original));
    source.seek(4);
    TMemoryStream dest(std::string("XY"));
    dest.seek(2);
    TCompress().ExpandStream(dest, source);
    EXPECT_EQ(dest.bytes(), "XY" + original);

    // Size 0: the payload is not read at all.
    TMemoryStream empty(block("LH5", 0, 0, packed));
    TMemoryStream sink;
    TCompress().ExpandStream(sink, empty);
    // With size 0 the source stops right after the header.
    EXPECT_EQ(empty.position(), kBlockHeaderSize);
    EXPECT_EQ(sink.size(), 0u);
}

TEST(TCompress, HugeClaimedSizeDoesNotReserveIt) {
    TBitWriter w;  // a block whose first code length is 17: rejected at once
    w.put(1, 16);
    w.put(1, kLh5TBit);
    w.putPtLength(17);
    TMemoryStream source(block("LH5", INT32_MAX, 0, w.bytes()));
    TMemoryStream dest;
    EXPECT_THROW(TCompress().ExpandStream(dest, source), ELZHBadDecodeTable);
    // A capacity of at most 4 MiB shows that the claimed INT32_MAX size was not reserved up front.
    EXPECT_LE(dest.bytes().capacity(), std::size_t{4} << 20);
}

}  // namespace
