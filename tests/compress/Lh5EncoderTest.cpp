/*
 * Checks the -lh5- encoder by decoding its output with DecodeLH5. Every input from
 * Lh5EncoderInputs under three parser settings, and 120 random inputs built from literals,
 * back-copies and runs under random settings, must come back byte for byte. Size bounds check
 * compression on runs, text, random bytes and copies at the window edge. Further tests cover the
 * length-limited Huffman builder, canonical code assignment and the block splitter's limits and
 * boundary choices.
 */
#include "compress/Lh5Encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

#include "Lh5EncoderInputs.h"
#include "compress/HuffmanCodeBuilder.h"
#include "compress/Lh5BlockSplitter.h"
#include "compress/Lh5Decoder.h"

namespace {

using namespace lh5test;

struct Mode {
    const char* name;
    Lh5ParserOptions options;
};

std::vector<Mode> modes() {
    Lh5ParserOptions optimal;
    optimal.optimal = true;
    Lh5ParserOptions shallow;  // short chains and stretches: other boundaries, other choices
    shallow.maxChain = 2;
    shallow.niceLength = 8;
    shallow.stretch = 100;
    return {{"lazy", {}}, {"optimal", optimal}, {"shallow", shallow}};
}

TEST(Lh5Encoder, RoundTripsThroughTheDecoder) {
    for (const Mode& mode : modes()) {
        for (const Lh5EncoderInput& input : Lh5EncoderInputs()) {
            SCOPED_TRACE(std::string(mode.name) + ": " + input.name);
            const std::string packed = EncodeLH5(input.data, mode.options);
            // The size is asserted first so the byte comparison runs only on equal lengths.
            const std::string back = DecodeLH5(packed, input.data.size());
            ASSERT_EQ(back.size(), input.data.size());
            EXPECT_TRUE(back == input.data);
        }
    }
}

// Inputs stitched from random literals, copies of earlier bytes at any distance
// (some beyond the window) and runs, encoded with random parser settings.
TEST(Lh5Encoder, RandomlyStructuredInputsRoundTrip) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 120; ++round) {
        std::string data;
        // A target of 0 gives an empty input, and an alphabet of 1 gives a single byte value.
        const std::size_t target = rng() % 30000;
        const int alphabet = 1 + static_cast<int>(rng() % 256);
        while (data.size() < target) {
            // Piece lengths are 1..40, or 1..600 for one piece in four.
            const std::size_t len = 1 + rng() % (rng() % 4 == 0 ? 600 : 40);
            switch (rng() % 3) {
                case 0:
                    for (std::size_t k = 0; k < len; ++k)
                        data.push_back(static_cast<char>(rng() % alphabet));
                    break;
                case 1:
                    if (!data.empty()) {
                        // from = size - 1 - r with r below min(size, 9000), so a copy starts 1 to
                        // 9000 bytes back, sometimes past the 8192-byte window. Pushing one byte
                        // at a time lets a copy overlap its own output, and from + k always stays
                        // below the current size.
                        const std::size_t from =
                            data.size() - 1 - rng() % std::min<std::size_t>(data.size(), 9000);
                        for (std::size_t k = 0; k < len; ++k) data.push_back(data[from + k]);
                    }
                    break;
                default:
                    data.append(len, static_cast<char>(rng() % alphabet));
            }
        }
        Lh5ParserOptions options;
        options.optimal = rng() % 2 == 0;
        options.maxChain = 1 + static_cast<int>(rng() % 64);
        options.niceLength = 3 + static_cast<int>(rng() % 254);
        options.stretch = 1 + rng() % 5000;
        options.passes = 1 + static_cast<int>(rng() % 3);
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(data.size()) +
                     " bytes, optimal " + std::to_string(options.optimal));
        const std::string back = DecodeLH5(EncodeLH5(data, options), data.size());
        ASSERT_TRUE(back == data);
    }
}

TEST(Lh5Encoder, SizesAreInLine) {
    const auto inputs = Lh5EncoderInputs();
    // Returns the first input whose name starts with the prefix and throws if none matches, so a
    // renamed input fails loudly instead of being skipped.
    const auto find = [&](std::string_view prefix) -> const std::string& {
        for (const auto& i : inputs)
            if (i.name.starts_with(prefix)) return i.data;
        throw std::logic_error("no input " + std::string(prefix));
    };
    // Empty input encodes to no bytes at all, not even a block header.
    EXPECT_EQ(EncodeLH5("").size(), 0u);
    // One block of one token: 16 + 5 + 5 + 9 + 9 + 4 + 4 bits, padded.
    EXPECT_EQ(EncodeLH5("x").size(), 7u);
    EXPECT_LT(EncodeLH5(find("long zero run")).size(), 1000u);
    EXPECT_LT(EncodeLH5(find("text")).size(), find("text").size() * 3 / 10);
    // Random bytes cost eight bits each and a little for the block descriptions.
    EXPECT_LT(EncodeLH5(find("random")).size(), find("random").size() * 1005 / 1000);
    // The second copy of 8192 random bytes is one run of matches 8192 back.
    EXPECT_LT(EncodeLH5(find("copies at the window edge")).size(), 8192u + 8193u * 2u + 600u);
}

// Kraft sum of a set of code lengths, scaled so that a full code is 2^maxLength.
std::uint64_t kraft(const std::vector<std::uint8_t>& lengths, int maxLength) {
    // Each used length l adds 2^(maxLength - l), so a complete prefix code sums to exactly
    // 2^maxLength; lengths must not exceed maxLength, and zero marks an unused symbol.
    std::uint64_t sum = 0;
    for (std::uint8_t l : lengths)
        if (l != 0) sum += std::uint64_t{1} << (maxLength - l);
    return sum;
}

TEST(HuffmanCodeBuilder, LengthsAreLimitedFillTheCodeSpaceAndCostNoMoreThanNeeded) {
    // Fibonacci weights make the unlimited Huffman tree a chain 39 deep for 40 symbols, so the
    // 16-bit limit must bind; the largest weight is about 10^8, well within uint32.
    std::vector<std::uint32_t> fibonacci(40);
    fibonacci[0] = fibonacci[1] = 1;
    for (std::size_t i = 2; i < fibonacci.size(); ++i)
        fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
    std::vector<std::uint32_t> skewed(510, 0);
    std::mt19937 rng(7);
    // About a third of the skewed symbols get 0 (the gaps), the rest powers of two up to 2^19.
    for (auto& f : skewed) f = rng() % 3 == 0 ? 0 : 1u << (rng() % 20);

    struct Case {
        const char* name;
        std::vector<std::uint32_t> freqs;
        std::uint64_t bestCost;  // unlimited Huffman cost when the limit does not bite, else 0
    };
    // Symbols with weights 5 and 9 get 1 bit each, costing 14; 65536 equal weights all get 16 bits
    // and fill the space exactly.
    const Case cases[] = {
        {"two symbols", {0, 5, 0, 9}, 14},
        {"equal weights fill 16 bits exactly", std::vector<std::uint32_t>(65536, 1), 65536u * 16u},
        {"all 510 symbols", std::vector<std::uint32_t>(510, 3), 0},
        {"fibonacci would need 39 bits", fibonacci, 0},
        {"skewed with gaps", skewed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lengths = BuildLimitedCodeLengths(c.freqs, 16);
        ASSERT_EQ(lengths.size(), c.freqs.size());
        std::uint64_t cost = 0;
        for (std::size_t s = 0; s < lengths.size(); ++s) {
            // A symbol gets a length exactly when its frequency is nonzero, and the Kraft sum
            // below must be 2^16 so no bit pattern goes unused.
            EXPECT_EQ(lengths[s] == 0, c.freqs[s] == 0) << "symbol " << s;
            EXPECT_LE(lengths[s], 16);
            cost += std::uint64_t{c.freqs[s]} * lengths[s];
        }
        EXPECT_EQ(kraft(lengths, 16), 1u << 16);
        if (c.bestCost != 0) {
            EXPECT_EQ(cost, c.bestCost);
        }
    }
    // Codes with fewer than two symbols take no bits.
    for (const auto& freqs :
         {std::vector<std::uint32_t>{0, 0, 4}, std::vector<std::uint32_t>(19)}) {
        // One used symbol or none gives all-zero lengths, matching the one-symbol form that sends
        // no bits.
        for (std::uint8_t l : BuildLimitedCodeLengths(freqs, 16)) EXPECT_EQ(l, 0);
    }
}

TEST(HuffmanCodeBuilder, CanonicalCodesGoShorterFirstThenBySymbol) {
    const std::vector<std::uint8_t> lengths = {3, 0, 2, 3, 2, 3, 3};
    // The two 2-bit symbols, 2 and 4, get 00 and 01. Length 3 then starts at (01 + 1) << 1 = 100
    // and goes in symbol order to 0, 3, 5 and 6, while symbol 1 has no code and stays 0.
    const std::vector<std::uint16_t> expected = {0b100, 0, 0b00, 0b101, 0b01, 0b110, 0b111};
    EXPECT_EQ(MakeCanonicalCodes(lengths), expected);
}

TEST(Lh5BlockSplitter, BlocksStayWithinTheCountFieldAndCoverEverything) {
    const std::vector<Lh5Token> same(200000, Lh5Token::Literal('a'));
    // The sizes must add up to the token count, and each must lie in 1..kLh5MaxBlockCodes, so
    // 200000 identical literals need several blocks even though their statistics never change.
    const auto sizes = SplitLh5Blocks(same);
    EXPECT_EQ(std::accumulate(sizes.begin(), sizes.end(), std::size_t{0}), same.size());
    for (std::size_t s : sizes) {
        EXPECT_GE(s, 1u);
        EXPECT_LE(s, kLh5MaxBlockCodes);
    }
    EXPECT_TRUE(SplitLh5Blocks({}).empty());
}

TEST(Lh5BlockSplitter, StartsANewBlockWhereTheStatisticsChange) {
    // 5000 tokens from a two-letter alphabet, then 5000 near matches, then 5000
    // random literals: three codes are cheaper than one.
    std::mt19937 rng(11);
    std::vector<Lh5Token> tokens;
    for (int i = 0; i < 5000; ++i) tokens.push_back(Lh5Token::Literal(rng() % 2 ? 'a' : 'b'));
    // Matches with lengths 3..6 and distances 0..15.
    for (int i = 0; i < 5000; ++i) tokens.push_back(Lh5Token::Match(3 + rng() % 4, rng() % 16));
    for (int i = 0; i < 5000; ++i)
        tokens.push_back(Lh5Token::Literal(static_cast<std::uint8_t>(rng())));
    const auto sizes = SplitLh5Blocks(tokens);
    // Exactly three blocks, with the first two within 8 tokens of the 5000-token boundaries where
    // the statistics change.
    ASSERT_EQ(sizes.size(), 3u) << ::testing::PrintToString(sizes);
    EXPECT_NEAR(static_cast<double>(sizes[0]), 5000, 8);
    EXPECT_NEAR(static_cast<double>(sizes[1]), 5000, 8);
}

}  // namespace
