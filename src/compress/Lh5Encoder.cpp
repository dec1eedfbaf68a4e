#include "compress/Lh5Encoder.h"

#include <vector>

#include "compress/Lh5BitWriter.h"
#include "compress/Lh5BlockSplitter.h"
#include "compress/Lh5BlockWriter.h"

namespace {

// Tokens gathered before blocks are chosen and written. The last block of each
// batch is held back and joins the next batch, so batches impose no boundaries.
constexpr std::size_t kBatchTokens = std::size_t{1} << 18;

}  // namespace

std::string EncodeLH5(std::string_view data) {
    return EncodeLH5(data, Lh5ParserOptions{});
}

std::string EncodeLH5(std::string_view data, const Lh5ParserOptions& options) {
    std::string out;
    if (data.empty()) return out;
    out.reserve(data.size() / 2 + 64);
    Lh5BitWriter bits(out);
    Lh5Parser parser(data, options);
    std::vector<Lh5Token> tokens;
    tokens.reserve(kBatchTokens + 2 * options.stretch);

    const auto writeBlocks = [&](bool last) {
        const std::vector<std::size_t> sizes = SplitLh5Blocks(tokens);
        const std::size_t count = last ? sizes.size() : sizes.size() - 1;
        std::size_t at = 0;
        for (std::size_t b = 0; b < count; ++b) {
            WriteLh5Block(bits, std::span(tokens).subspan(at, sizes[b]));
            at += sizes[b];
        }
        tokens.erase(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(at));
    };
    while (!parser.Done()) {
        parser.ParseNext(tokens);
        if (tokens.size() >= kBatchTokens) writeBlocks(false);
    }
    writeBlocks(true);
    bits.Flush();
    return out;
}
