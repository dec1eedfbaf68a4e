/*
 * Checks the -lh5- decoder in three ways. Recorded streams from another archiver are compared with
 * their known output. Bit streams built symbol by symbol with the Lh5TestStream.h helpers are
 * compared with that header's reference model. Malformed code descriptions must raise
 * ELZHBadDecodeTable. Most tests call DecodeLH5 with a string and a byte count, while the last
 * three drive TLh5Decoder::decode through small TLh5Input and TLh5Output subclasses to count input
 * requests, record each output write and reuse one decoder.
 */
#include "compress/Lh5Decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "Lh5TestStream.h"
#include "compress/CompressErrors.h"

namespace {

// Reads the whole file as binary; a missing or unreadable file is recorded as a non-fatal failure
// and gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string vectorPath(const std::string& name) {
    // GATE_TEST_DATA_DIR is a macro naming the data root; the vectors sit in its lh5 subdirectory.
    return std::string(GATE_TEST_DATA_DIR) + "/lh5/" + name;
}

// Streams made by an independent archiver, with the bytes they hold.
const char* const kVectors[] = {"few", "text", "runs", "skewed", "far", "mixed"};

// Each stream is decoded with chunk values 0, 1, 7 and 8192, including a one-byte and an odd
// value, and every run must give identical bytes.
TEST(Lh5Decoder, IndependentVectorsDecodeExactlyWhateverTheChunking) {
    for (const char* name : kVectors) {
        const std::string packed = readFile(vectorPath(std::string(name) + ".lh5"));
        const std::string expected = readFile(vectorPath(std::string(name) + ".out"));
        for (std::size_t chunk :
             {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8192}}) {
            SCOPED_TRACE(std::string(name) + " chunk " + std::to_string(chunk));
            const std::string got = DecodeLH5(packed, expected.size(), chunk);
            // The size is asserted first so a short or long result ends this case before the byte
            // comparison; EXPECT_TRUE on == keeps a failure from printing both whole buffers.
            ASSERT_EQ(got.size(), expected.size());
            EXPECT_TRUE(got == expected);
        }
    }
}

// Two literals and one match per code; the match code is 258 (length 5).
TLh5Block smallBlock(std::initializer_list<std::pair<unsigned, unsigned>> pLengths) {
    // Lengths 2, 2, 2, 3, 3 give 1/4 + 1/4 + 1/4 + 1/8 + 1/8 = 1, a full character code. Every
    // match in these tests has length 3, which writeSymbol maps to symbol 256, the one match
    // symbol given a length here.
    TLh5Block b;
    b.cLengths = Lengths(kLh5NC, {{'a', 2}, {'b', 2}, {'q', 2}, {'x', 3}, {256, 3}});
    b.pLengths = Lengths(kLh5NP, pLengths);
    return b;
}

TEST(Lh5Decoder, HandBuiltStreams) {
    struct Case {
        const char* what;
        std::vector<TLh5Symbol> symbols;
        std::size_t count;
        std::string expected;
    };
    // In the first case distance 3 copies from four bytes back: at output position 2 the sources
    // are positions -2, -1 and 0, giving two spaces and then 'a', and distance 0 then repeats that
    // 'a' three times. In the overlapping case each distance-1 copy reads bytes it wrote two steps
    // earlier, so "ab" grows to "abababab".
    const Case cases[] = {
        // Copies from before the start read the window's initial spaces.
        {"match before the start", {Lit('a'), Lit('b'), Match(3, 3), Match(3, 0)}, 8, "ab  aaaa"},
        {"distance 0 repeats the last byte", {Lit('x'), Match(3, 0)}, 4, "xxxx"},
        {"overlapping copy", {Lit('a'), Lit('b'), Match(3, 1), Match(3, 1)}, 8, "abababab"},
        // The last match is written whole even past count.
        {"final match runs past count", {Lit('q'), Match(3, 0)}, 2, "qqqq"},
        {"stops at count inside a block", {Lit('a'), Lit('b'), Lit('a')}, 2, "ab"},
    };
    // Four 2-bit position symbols fill the position code; distances 0, 1 and 3 use symbols 0, 1
    // and 2, and distance 3 adds one extra bit holding 3 - 2 = 1.
    const TLh5Block block = smallBlock({{0, 2}, {1, 2}, {2, 2}, {3, 2}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stream = Lh5Stream(block, c.symbols);
        // Decoder and reference model must both give the expected text; the reference has no
        // count, so it is cut to length, e.g. its "aba" for the last case becomes "ab".
        EXPECT_EQ(DecodeLH5(stream, c.count), c.expected);
        EXPECT_EQ(Lh5Reference(c.symbols).substr(0, c.expected.size()), c.expected);
    }
}

TEST(Lh5Decoder, ZeroBitsPastThePayload) {
    // All zero bits: a block of 65536 codes (count 0), each code a single symbol 0,
    // so literal zero bytes.
    EXPECT_EQ(DecodeLH5("", 5), std::string(5, '\0'));
    // One-symbol codes take no bits: the block outlives its payload, and after it
    // comes a block read from zero bits.
    TLh5Block b;
    b.cSingle = 'z';
    // Count 5 exceeds the three coded symbols, so the last two bytes come from the block read out
    // of the zero bits after the payload.
    EXPECT_EQ(DecodeLH5(Lh5Stream(b, {Lit('z'), Lit('z'), Lit('z')}), 5),
              "zzz" + std::string(2, '\0'));
    TBitWriter w;
    b.writeHeader(w, 0);  // 0 stands for 65536 codes
    // 65540 = 65536 + 4: the first 65536 bytes are all 'z' only if count 0 is read as 65536, and
    // the last four come from the zero-bit block after it.
    const std::string got = DecodeLH5(w.bytes(), 65540);
    EXPECT_TRUE(got == std::string(65536, 'z') + std::string(4, '\0'));
}

// Codes of every length from 1 to 16 bits for both the character and the
// position code, over several blocks, against the reference model.
TEST(Lh5Decoder, LongCodesAcrossBlocksMatchTheReference) {
    // Lengths 1..14 plus one 15 and two 16 give (1 - 2^-14) + 2^-15 + 2 * 2^-16 = 1, a full code
    // that reaches the 16-bit limit; position lengths 1..13 plus a second 13 fill their code the
    // same way.
    TLh5Block chain;  // literals 'a'.. with lengths 1..14, two match codes of 15, 16, 16
    chain.cLengths.assign(kLh5NC, 0);
    for (unsigned i = 0; i < 14; ++i) chain.cLengths['a' + i] = static_cast<std::uint8_t>(i + 1);
    chain.cLengths[256] = 15;  // length 3
    chain.cLengths[300] = 16;  // length 47
    chain.cLengths[509] = 16;  // length 256
    chain.pLengths.assign(kLh5NP, 0);
    for (unsigned p = 0; p < 13; ++p) chain.pLengths[p] = static_cast<std::uint8_t>(p + 1);
    chain.pLengths[13] = 13;
    TLh5Block flat;  // a second set of tables, so block changes matter
    // Both flat codes are full: 1/4 + 1/4 + 1/8 + 1/8 + 1/4 for characters and 1/8 + 1/8 + 3 * 1/4
    // for positions.
    flat.cLengths = Lengths(kLh5NC, {{'0', 2}, {'1', 2}, {'2', 3}, {258, 3}, {509, 2}});
    flat.pLengths = Lengths(kLh5NP, {{0, 3}, {1, 3}, {7, 2}, {12, 2}, {13, 2}});
    // Six 3-bit entries and one 2-bit entry fill the code-length code; only 16 entries are sent,
    // so its symbols 16 to 18 have no code in this block.
    flat.tLengths = {0, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 3, 2};  // 2..3, 14..18 unused

    std::mt19937 rng(7);
    auto pick = [&](unsigned n) { return unsigned(rng() % n); };
    std::vector<TLh5Symbol> all;
    TBitWriter w;
    for (int blockIndex = 0; blockIndex < 6; ++blockIndex) {
        const bool isChain = blockIndex % 2 == 0;
        const TLh5Block& block = isChain ? chain : flat;
        std::vector<TLh5Symbol> symbols;
        for (int i = 0; i < 3000; ++i) {
            // Two in three symbols are literals from the letters the current block codes; matches
            // use only lengths and position symbols that have nonzero lengths, since writeSymbol
            // sends no bits for a symbol its code lacks.
            if (pick(3) != 0) {
                symbols.push_back(isChain ? Lit(char('a' + pick(14))) : Lit(char('0' + pick(3))));
                continue;
            }
            const unsigned lengths[] = {3, 47, 256};
            const unsigned flatLengths[] = {5, 256};
            const unsigned length = isChain ? lengths[pick(3)] : flatLengths[pick(2)];
            const unsigned p = isChain ? pick(14) : std::array{0u, 1u, 7u, 12u, 13u}[pick(5)];
            // The distance lies in position symbol p's range: 0 for p = 0, otherwise 2^(p-1) to
            // 2^p - 1, so its bit width is p; p = 13 gives 4096..8191 and p = 1 gives only 1.
            const unsigned distance = p == 0 ? 0 : (1u << (p - 1)) + pick(1u << (p - 1));
            symbols.push_back(Match(length, distance));
        }
        // All six blocks share one bit writer with no padding, so each header starts right after
        // the previous block's last code.
        block.writeHeader(w, unsigned(symbols.size()));
        for (const auto& s : symbols) block.writeSymbol(w, s);
        all.insert(all.end(), symbols.begin(), symbols.end());
    }
    const std::string expected = Lh5Reference(all);
    for (std::size_t chunk : {std::size_t{0}, std::size_t{3}}) {
        const std::string got = DecodeLH5(w.bytes(), expected.size(), chunk);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected) << "chunk " << chunk;
    }
}

TEST(Lh5Decoder, ImpossibleCodeDescriptionsAreRejected) {
    // Each case edits the valid smallBlock with two 1-bit position codes; the writer emits the
    // edit exactly as given, so only the decoder can catch it.
    auto withBlock = [](std::function<void(TLh5Block&)> edit, std::vector<TLh5Symbol> symbols) {
        TLh5Block b = smallBlock({{0, 1}, {1, 1}});
        edit(b);
        return Lh5Stream(b, symbols);
    };
    auto bits = [](std::function<void(TBitWriter&)> write) {
        TBitWriter w;
        write(w);
        return w.bytes();
    };
    const std::vector<TLh5Symbol> literals = {Lit('a'), Lit('b')};
    const std::vector<TLh5Symbol> withMatch = {Lit('a'), Match(3, 0)};
    struct Case {
        const char* what;
        std::string stream;
    };
    const Case cases[] = {
        {"code-length length 17", bits([](TBitWriter& w) {
             w.put(1, 16);
             w.put(1, kLh5TBit);
             w.putPtLength(17);
         })},
        {"position length 17", withBlock(
                                   [](TLh5Block& b) {
                                       b.pLengths = {1, 17};
                                   },
                                   literals)},
        // 256 lengths of 8, then a zero run to entry 511.
        {"zero run past entry 510", withBlock(
                                        [](TLh5Block& b) {
                                            // 256 lengths of 8 fill the space exactly (256 * 2^-8
                                            // = 1); the zeros make kLh5NC + 1 entries, so the
                                            // final zero run reaches index kLh5NC.
                                            b.cLengths.assign(256, 8);
                                            b.cLengths.resize(kLh5NC + 1, 0);
                                        },
                                        literals)},
        {"character code space not filled",
         withBlock(
             [](TLh5Block& b) {
                 // Lengths 1 and 2 cover 1/2 + 1/4 = 3/4 of the space.
                 b.cLengths = Lengths(kLh5NC, {{'a', 1}, {'b', 2}});
             },
             literals)},
        {"character code space overfilled",
         withBlock(
             [](TLh5Block& b) {
                 // Lengths 1, 1 and 2 claim 1/2 + 1/2 + 1/4 = 5/4.
                 b.cLengths = Lengths(kLh5NC, {{'a', 1}, {'b', 1}, {'c', 2}});
             },
             literals)},
        // The lengths' sum is 2^17: zero modulo 2^16, yet two codes per pattern.
        {"overfilled by a whole code space",
         withBlock(
             [](TLh5Block& b) {
                 b.cLengths = Lengths(kLh5NC, {{'a', 1}, {'b', 1}, {'c', 1}, {'d', 1}});
             },
             literals)},
        {"code-length code not filled", withBlock(
                                            [](TLh5Block& b) {
                                                // Code-length entries of 1 and 2 bits cover only
                                                // 3/4.
                                                b.tLengths = {1, 0, 0, 2, 0};
                                            },
                                            literals)},
        {"position code not filled", withBlock(
                                         [](TLh5Block& b) {
                                             // Position lengths 1 and 2 cover only 3/4.
                                             b.pLengths = {1, 2};
                                         },
                                         literals)},
        {"single character symbol out of range, used", withBlock(
                                                           [](TLh5Block& b) {
                                                               // 510 lies beyond the character symbols; with no
                                                               // lengths it is sent in the one-symbol form, and the
                                                               // literals then decode through it.
                                                               b.cSingle = 510;
                                                               b.cLengths.clear();
                                                           },
                                                           literals)},
        {"single position symbol out of range, used", withBlock(
                                                          [](TLh5Block& b) {
                                                              // 14 lies beyond the position symbols, and the match
                                                              // forces its use.
                                                              b.pSingle = 14;
                                                              b.pLengths.clear();
                                                          },
                                                          withMatch)},
        {"character code with only zero lengths, used",
         withBlock([](TLh5Block& b) { b.cLengths.assign(5, 0); }, literals)},
        {"position code with only zero lengths, used",
         withBlock([](TLh5Block& b) { b.pLengths.assign(3, 0); }, withMatch)},
        {"single code-length symbol above 18, used",
         withBlock([](TLh5Block& b) { b.tSingle = 19; }, literals)},
    };
    // Each stream must fail with ELZHBadDecodeTable and its fixed message; a decode that returns
    // is reported, and any other exception escapes the catch and fails the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            DecodeLH5(c.stream, 100);
            ADD_FAILURE() << "no error";
        } catch (const ELZHBadDecodeTable& e) {
            EXPECT_STREQ(e.what(), "Bad decode table in archive!");
        }
    }
}

// Descriptions at the edges that stay valid. A code that could not decode
// anything is only an error once it is used.
TEST(Lh5Decoder, EdgeDescriptionsThatStayValid) {
    const std::vector<TLh5Symbol> literals = {Lit('a'), Lit('b'), Lit('a')};
    std::vector<std::pair<const char*, TLh5Block>> cases;
    auto add = [&](const char* what, std::function<void(TLh5Block&)> edit) {
        // Each case edits the valid smallBlock, and every stream must still decode to "aba"
        // because the edited part is never used or lies past a code's symbols.
        TLh5Block b = smallBlock({{0, 1}, {1, 1}});
        edit(b);
        cases.emplace_back(what, b);
    };
    add("position code with only zero lengths, unused",
        [](TLh5Block& b) { b.pLengths.assign(3, 0); });
    add("single position symbol out of range, unused", [](TLh5Block& b) {
        b.pLengths.clear();
        // 15 lies beyond the position symbols, but only literals follow, so the position code is
        // never decoded.
        b.pSingle = 15;
    });
    add("zero run up to entry 510", [](TLh5Block& b) {
        b.cLengths.assign(256, 8);
        // Exactly kLh5NC entries, one fewer than the rejected case, so the last zero run stops at
        // the last character symbol.
        b.cLengths.resize(kLh5NC, 0);
    });
    // Entries past the last symbol of a code are read and dropped. Each extra one
    // is the longest, so it does not shift the codes the writer gives the others.
    add("character length 511 ignored", [](TLh5Block& b) {
        b.cLengths.resize(kLh5NC + 1, 0);
        b.cLengths[kLh5NC] = 9;
    });
    // Twelve extra 6-bit entries follow the 19 code-length symbols.
    add("code-length lengths 20..31 ignored", [](TLh5Block& b) { b.tLengths.resize(31, 6); });
    add("position length 15 ignored",
        [](TLh5Block& b) { b.pLengths = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}; });
    for (const auto& [what, block] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(DecodeLH5(Lh5Stream(block, literals), 3), "aba");
    }
}

// Hands over its whole string on the first nextChunk call and returns 0 on every later one,
// counting all calls so a test can see whether the decoder read input at all.
class TCountingInput : public TLh5Input {
  public:
    explicit TCountingInput(std::string data) : data_(std::move(data)) {}
    std::size_t nextChunk(const std::uint8_t*& data) override {
        ++calls;
        if (given_) return 0;
        given_ = true;
        // The pointer refers into data_, so it is valid only while this object lives and data_ is
        // unchanged.
        data = reinterpret_cast<const std::uint8_t*>(data_.data());
        return data_.size();
    }
    int calls = 0;

  private:
    std::string data_;
    bool given_ = false;
};

class TRecordingOutput : public TLh5Output {
  public:
    // Keeps the bytes plus each call's size and full flag, so a test can check how output was
    // split.
    void write(const std::uint8_t* data, std::size_t size, bool full) override {
        bytes.append(reinterpret_cast<const char*>(data), size);
        writes.push_back({size, full});
    }
    std::string bytes;
    std::vector<std::pair<std::size_t, bool>> writes;
};

// One decoder serves all three counts. The 0xFF input would show any read as a call, so a count of
// zero or below must return before the first nextChunk and make no write, not even an empty final
// one.
TEST(Lh5Decoder, CountZeroOrBelowReadsAndWritesNothing) {
    TLh5Decoder decoder;
    for (std::int64_t count : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{INT32_MIN}}) {
        TCountingInput input("\xFF\xFF\xFF\xFF");
        TRecordingOutput output;
        decoder.decode(input, count, output);
        EXPECT_EQ(input.calls, 0);
        EXPECT_TRUE(output.writes.empty());
    }
}

TEST(Lh5Decoder, OutputComesInWholeChunksThenTheRest) {
    const std::string packed = readFile(vectorPath("runs.lh5"));
    const std::string expected = readFile(vectorPath("runs.out"));
    TCountingInput input(packed);
    TRecordingOutput output;
    TLh5Decoder decoder;
    decoder.decode(input, std::int64_t(expected.size()), output);
    EXPECT_TRUE(output.bytes == expected);
    // With n bytes and chunk size k the decoder makes n / k full writes flagged true, then one
    // write of n % k flagged false. For example, 2.5 chunks give two full writes and a half one,
    // so an exact multiple would need a final write of 0 bytes to pass this check.
    ASSERT_EQ(output.writes.size(), expected.size() / kLh5OutputChunk + 1);
    for (std::size_t i = 0; i + 1 < output.writes.size(); ++i)
        EXPECT_EQ(output.writes[i], std::make_pair(kLh5OutputChunk, true));
    EXPECT_EQ(output.writes.back(), std::make_pair(expected.size() % kLh5OutputChunk, false));
}

// One decoder, two decodings: the second starts from a window of spaces again.
TEST(Lh5Decoder, ReusedDecoderStartsAfresh) {
    TLh5Decoder decoder;
    const std::string text = readFile(vectorPath("text.lh5"));
    // Position symbols 0 and 12 take 1 bit each; distance 3000 has bit width 12 (2048 <= 3000 <
    // 4096), so the match sends symbol 12 and 11 extra bits holding 952.
    const TLh5Block block = smallBlock({{0, 1}, {12, 1}});
    const std::string spaces = Lh5Stream(block, {Match(3, 3000)});
    for (int round = 0; round < 2; ++round) {
        TCountingInput first(text);
        TRecordingOutput sink1;
        // The 1000 text bytes leave non-space bytes in the window; the later 3-byte match reaches
        // 3001 bytes back, before anything the second decoding writes, so it yields spaces only if
        // decode starts from a fresh window.
        decoder.decode(first, 1000, sink1);
        TCountingInput second(spaces);
        TRecordingOutput sink2;
        decoder.decode(second, 3, sink2);
        EXPECT_EQ(sink2.bytes, "   ");
    }
}

}  // namespace
