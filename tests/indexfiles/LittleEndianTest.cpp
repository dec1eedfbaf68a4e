/*
 * Checks the little-endian helpers. IntToBytes keeps the low width bytes of a value, least
 * significant first, and BytesToInt reads count bytes back, zero-extended below four and signed at
 * four. The last test writes each value at widths 2 to 4 and expects it back masked to that width.
 */
#include "indexfiles/LittleEndian.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(LittleEndianTest, IntToBytesTakesTheLowBytesLeastSignificantFirst) {
    struct Case {
        std::int32_t value;
        int width;
        std::string expected;
    };
    const Case cases[] = {
        {0xABCDEF, 3, "\xEF\xCD\xAB"},       {0xABCDEF, 2, "\xEF\xCD"},
        {0x12345678, 4, "\x78\x56\x34\x12"}, {0x01020304, 3, "\x04\x03\x02"},
        {-1, 4, "\xFF\xFF\xFF\xFF"},         {0, 3, std::string(3, '\0')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntToBytes(c.value, c.width), c.expected) << c.value << " width " << c.width;
}

TEST(LittleEndianTest, BytesToIntIsUnsignedBelowFourBytesAndSignedAtFour) {
    struct Case {
        std::string bytes;
        int count;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"\xEF\xCD\xAB", 3, 0xABCDEF},   {"\xFF\xFF\xFF", 3, 0xFFFFFF},
        {"\xFF\xFF", 2, 0xFFFF},         {"\x80", 1, 0x80},
        {"\xFF\xFF\xFF\xFF", 4, -1},     {std::string("\0\0\0\x80", 4), 4, INT32_MIN},
        {"\xEF\xCD\xAB\x7F", 2, 0xCDEF}, {"\xFF", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BytesToInt(c.bytes.data(), c.count), c.expected) << "count " << c.count;
}

TEST(LittleEndianTest, BytesToIntReadsBackWhatIntToBytesWrote) {
    for (int width = 2; width <= 4; ++width) {
        // Width 4 needs its own case because shifting a 32-bit 1u by 32 is undefined; width 3
        // gives 0xFFFFFF.
        const std::uint32_t mask = width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
        for (std::int32_t v : {0, 1, 255, 256, 65535, 0x123456, 0x7FFFFFFF, -2}) {
            const std::string bytes = IntToBytes(v, width);
            ASSERT_EQ(bytes.size(), static_cast<std::size_t>(width));
            // A value wider than the width comes back cut, so -2 at width 3 reads as 0xFFFFFE.
            EXPECT_EQ(BytesToInt(bytes.data(), width),
                      static_cast<std::int32_t>(static_cast<std::uint32_t>(v) & mask))
                << v << " width " << width;
        }
    }
}

}  // namespace
