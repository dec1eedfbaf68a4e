#include "text/Number6.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

TEST(Number6, Decode) {
    struct Case {
        std::string text;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"AAAAAA", 0},
        {"BAAAAA", 16777216},
        {"BAAAA", 0},            // too short
        {"BAAAAAB", 16777216},   // only the first six count
        {"AAAAAB", 0x00000040},  // top digit lands in the low byte
        {"AAAAAE", 16777216},    // a sixth digit of 4 or more ORs d6/4 into the lowest bits
        {"//////", 0xFFFFFFFF},
        {"B=AAAA", 0x40000000},  // "=" is skipped, so the digits after it move down
        {"\x01\x02\x03\x04\x05\x06", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeNumber6(c.text), c.expected) << c.text;
    }
}

TEST(Number6, EncodeIsInvertedByDecode) {
    EXPECT_EQ(EncodeNumber6(16777216), "BAAAAA");
    EXPECT_EQ(EncodeNumber6(0), "AAAAAA");
    std::vector<std::uint32_t> values = {1,          2,          63,         64,
                                         0x00FFFFFF, 0x01000000, 0x3FFFFFFF, 0x40000000,
                                         0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
    std::mt19937 rng(66);
    for (int i = 0; i < 100000; ++i) values.push_back(static_cast<std::uint32_t>(rng()));
    for (const std::uint32_t v : values) {
        const std::string encoded = EncodeNumber6(v);
        ASSERT_EQ(encoded.size(), 6u);
        ASSERT_NE(std::string_view("ABCD").find(encoded[5]), std::string_view::npos) << encoded;
        ASSERT_EQ(encoded.find_first_not_of(kNumber6Alphabet), std::string::npos) << encoded;
        ASSERT_EQ(DecodeNumber6(encoded), v) << encoded;
    }
}

}  // namespace
