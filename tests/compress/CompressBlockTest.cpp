/*
 * Tests CompressBlock, which picks a stored (NON) or LH5 block, and MakeBlock, which forces the
 * method. Each block's header must give the data's size and byte sum with zero archive type and
 * reserved field, and ExpandString must turn every block back into its data. Also covered: empty
 * input and the refusal of data larger than the signed 32-bit size field.
 */
#include "compress/CompressBlock.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <limits>

#include "Lh5EncoderInputs.h"
#include "compress/ExpandString.h"

namespace {

using namespace lh5test;

// Decodes the header and checks every field but the method against `data`.
TBlockHeader checkedHeader(const std::string& block, std::string_view data) {
    const auto header = TBlockHeader::DecodeFrom(block);
    EXPECT_TRUE(header.has_value());
    // On a failed decode an empty header is returned, so the caller's method check fails instead
    // of dereferencing nothing.
    if (!header) return {};
    EXPECT_EQ(header->expandedSize, static_cast<std::int32_t>(data.size()));
    EXPECT_EQ(header->checksum, AddByteSum(0, data));
    EXPECT_EQ(header->archiveType, 0);
    EXPECT_EQ(header->reserved, 0);
    return *header;
}

TEST(CompressBlock, PicksTheSmallerMethodAndExpandsBack) {
    const std::string text = SampleText(20000, 1);
    const std::string random = RandomBytes(20000, 2);
    struct Case {
        const char* name;
        std::string data;
        const char* method;
    };
    const Case cases[] = {
        {"text", text, "LH5"},
        {"random bytes", random, "NON"},
        {"one byte", "x", "NON"},
        {"high bytes, checksum above 2^16", std::string(300, '\xFF'), "LH5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string block = CompressBlock(c.data);
        EXPECT_EQ(checkedHeader(block, c.data).methodId, c.method);
        if (std::string_view(c.method) == "NON") {
            // A stored block is the header followed by the data, unchanged.
            EXPECT_EQ(block.size(), kBlockHeaderSize + c.data.size());
            EXPECT_TRUE(block.substr(kBlockHeaderSize) == c.data);
        } else {
            // Here LH5 was chosen, so its block must be shorter than the stored form would be.
            EXPECT_LT(block.size(), kBlockHeaderSize + c.data.size());
        }
        EXPECT_TRUE(ExpandString(block) == c.data);
    }
}

TEST(CompressBlock, MakeBlockForcesTheMethod) {
    for (const auto& input : Lh5EncoderInputs()) {
        if (input.data.empty()) continue;
        for (TCompressMethod method : {TCompressMethod::Non, TCompressMethod::Lh5}) {
            const std::string block = MakeBlock(input.data, method);
            // The method id sits at bytes 5 to 7 of the header.
            SCOPED_TRACE(input.name + " as " + block.substr(5, 3));
            EXPECT_EQ(checkedHeader(block, input.data).methodId,
                      kMethodIds[static_cast<std::size_t>(method)]);
            EXPECT_TRUE(ExpandString(block) == input.data);
        }
    }
    // Only NON and LH5 can be forced; RLE throws std::invalid_argument.
    EXPECT_THROW(MakeBlock("abc", TCompressMethod::Rle), std::invalid_argument);
}

TEST(CompressBlock, EmptyDataStillExpandsToNothing) {
    // A header-only block would be too short to be recognised and come back as is.
    EXPECT_EQ(CompressBlock(""), "");
    EXPECT_EQ(MakeBlock("", TCompressMethod::Non), "");
    const std::string lh5 = MakeBlock("", TCompressMethod::Lh5);
    // An empty LH5 block still carries one byte of payload after its header.
    EXPECT_EQ(lh5.size(), kBlockHeaderSize + 1);
    EXPECT_EQ(checkedHeader(lh5, "").methodId, "LH5");
    EXPECT_EQ(ExpandString(lh5), "");
}

TEST(CompressBlock, RefusesDataBeyondTheSizeField) {
    // Reserved address space only: the size check comes before any byte is read.
    const std::size_t size = std::size_t{std::numeric_limits<std::int32_t>::max()} + 1;
    void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    const std::string_view huge(static_cast<const char*>(p), size);
    EXPECT_THROW(CompressBlock(huge), ECompressedBlockTooLarge);
    EXPECT_THROW(MakeBlock(huge, TCompressMethod::Non), ECompressedBlockTooLarge);
    munmap(p, size);
}

}  // namespace
