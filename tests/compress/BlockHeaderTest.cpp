/*
 * Tests the 21-byte compressed-block header: its exact encoding, decoding back with trailing bytes
 * ignored, and refusal of short input or a wrong magic. It also checks that method-id lookup is
 * exact and that the running byte sum wraps at 32 bits.
 */
#include "compress/BlockHeader.h"

#include <gtest/gtest.h>

namespace {

TEST(BlockHeader, LayoutAndRoundTrip) {
    TBlockHeader h;
    h.methodId = "LH5";
    h.expandedSize = 0x01020304;
    h.archiveType = 0;
    h.checksum = 0xA0B0C0D0;
    h.reserved = -1;
    const std::string bytes = h.EncodeTo();
    // Layout: 5-byte magic, 3-byte method id, little-endian 4-byte expanded size, 1-byte archive
    // type, little-endian 4-byte checksum and 4-byte reserved field, where -1 is FF four times.
    EXPECT_EQ(bytes, std::string("SPIS\x1A"
                                 "LH5"
                                 "\x04\x03\x02\x01"
                                 "\x00"
                                 "\xD0\xC0\xB0\xA0"
                                 "\xFF\xFF\xFF\xFF",
                                 21));
    const auto back = TBlockHeader::DecodeFrom(bytes + "payload");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->methodId, "LH5");
    EXPECT_EQ(back->expandedSize, 0x01020304);
    EXPECT_EQ(back->checksum, 0xA0B0C0D0u);
    EXPECT_EQ(back->reserved, -1);

    // 20 bytes is one short of a header, and a changed magic byte is refused too.
    EXPECT_FALSE(TBlockHeader::DecodeFrom(bytes.substr(0, 20)));
    EXPECT_FALSE(TBlockHeader::DecodeFrom("SPIS\x1B" + bytes.substr(5)));
}

TEST(BlockHeader, MethodIdsMatchExactly) {
    EXPECT_EQ(FindCompressMethod("NON"), TCompressMethod::Non);
    EXPECT_EQ(FindCompressMethod("RLE"), TCompressMethod::Rle);
    EXPECT_EQ(FindCompressMethod("LZH"), TCompressMethod::Lzh);
    EXPECT_EQ(FindCompressMethod("CUS"), TCompressMethod::Cus);
    EXPECT_EQ(FindCompressMethod("LH5"), TCompressMethod::Lh5);
    // Lookup is case-sensitive and length-exact; lower case, a short id, a trailing blank and the
    // empty id all miss.
    for (const char* id : {"lh5", "Lh5", "LH", "LH5 ", "", std::string_view("LH\0", 3).data()})
        EXPECT_FALSE(FindCompressMethod(id)) << id;
}

TEST(BlockHeader, ByteSumWraps) {
    // 1 + 255 = 256; 0xFFFFFFFF + 2 wraps modulo 2^32 to 1.
    EXPECT_EQ(AddByteSum(0, "\x01\xFF"), 256u);
    EXPECT_EQ(AddByteSum(0xFFFFFFFFu, "\x02"), 1u);
}

}  // namespace
