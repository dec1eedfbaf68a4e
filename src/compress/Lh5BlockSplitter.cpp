#include "compress/Lh5BlockSplitter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <queue>

namespace {

// Blocks start as groups of this many tokens and are merged from there.
constexpr std::size_t kGroup = 256;
constexpr std::size_t kSymbols = kLh5NC + kLh5NP;  // position codes follow the symbols

// Rough size of a block's code descriptions, in bits.
constexpr double kDescriptionBits = 16 + 70 + 4;
constexpr double kBitsPerUsedSymbol = 4.5;
constexpr double kBitsPerZeroRun = 6;

using Histogram = std::array<std::uint32_t, kSymbols>;

void addToken(Histogram& h, const Lh5Token& t) {
    ++h[t.symbol];
    if (t.IsMatch()) ++h[kLh5NC + static_cast<std::size_t>(Lh5PositionCode(t.distance))];
}

void removeToken(Histogram& h, const Lh5Token& t) {
    --h[t.symbol];
    if (t.IsMatch()) --h[kLh5NC + static_cast<std::size_t>(Lh5PositionCode(t.distance))];
}

// f * log2(f), tabulated for the counts a block can have.
class FLogTable {
  public:
    FLogTable() : table_(kLh5MaxBlockCodes + 1) {
        for (std::size_t f = 1; f < table_.size(); ++f)
            table_[f] = static_cast<float>(static_cast<double>(f) * std::log2(double(f)));
    }
    double operator()(std::uint32_t f) const {
        return f < table_.size() ? table_[f] : double(f) * std::log2(double(f));
    }

  private:
    std::vector<float> table_;
};

const FLogTable& fLog() {
    static const FLogTable table;
    return table;
}

// Estimated coded size of a block in bits, leaving out the extra position bits,
// which do not depend on the blocking: the entropy of both codes (at least one
// bit per coded symbol, as Huffman codes need) plus the code descriptions.
double estimateBits(const Histogram& h) {
    const FLogTable& flog = fLog();
    double described = kDescriptionBits;
    const auto codeBits = [&](std::size_t from, std::size_t to) {
        std::uint32_t total = 0, top = 0, used = 0, zeroRuns = 0;
        double sumFLog = 0;
        bool previousUsed = true;
        for (std::size_t s = from; s < to; ++s) {
            const std::uint32_t f = h[s];
            const bool isUsed = f != 0;
            total += f;
            top = std::max(top, f);
            sumFLog += flog(f);
            used += isUsed;
            zeroRuns += previousUsed && !isUsed;
            previousUsed = isUsed;
        }
        described += used * kBitsPerUsedSymbol + zeroRuns * kBitsPerZeroRun;
        if (total == 0) return 0.0;
        double bits = flog(total) - sumFLog;
        // A symbol with more than half the weight still costs one bit per use.
        if (2 * std::uint64_t{top} > total) {
            const double topEntropy = double(top) * std::log2(double(total) / double(top));
            bits += double(top) - topEntropy;
        }
        return bits;
    };
    const double bits = codeBits(0, kLh5NC) + codeBits(kLh5NC, kSymbols);
    return bits + described;
}

struct Block {
    std::size_t begin = 0;
    std::size_t end = 0;
    Histogram hist{};
    double bits = 0;
    int prev = -1;
    int next = -1;
    unsigned version = 0;
    bool alive = true;
};

struct Candidate {
    double gain;
    double mergedBits;
    int left;
    unsigned leftVersion;
    unsigned rightVersion;
    bool operator<(const Candidate& o) const { return gain < o.gain; }
};

// The estimate of a block kept up to date while its boundary moves token by token
// (without the one-bit floor and the zero runs, which matter little there).
struct RunningCost {
    Histogram hist{};
    std::uint64_t symbols = 0;
    std::uint64_t positions = 0;
    double sumFLog = 0;
    double used = 0;

    explicit RunningCost(const Histogram& h) : hist(h) {
        const FLogTable& flog = fLog();
        for (std::size_t s = 0; s < kSymbols; ++s) {
            if (h[s] == 0) continue;
            (s < kLh5NC ? symbols : positions) += h[s];
            sumFLog += flog(h[s]);
            used += kBitsPerUsedSymbol;
        }
    }

    void change(std::size_t s, int delta) {
        const FLogTable& flog = fLog();
        const std::uint32_t before = hist[s];
        const std::uint32_t after = before + static_cast<std::uint32_t>(delta);
        sumFLog += flog(after) - flog(before);
        if (before == 0) used += kBitsPerUsedSymbol;
        if (after == 0) used -= kBitsPerUsedSymbol;
        hist[s] = after;
    }
    void add(const Lh5Token& t, int delta) {
        change(t.symbol, delta);
        symbols += static_cast<std::uint64_t>(static_cast<std::int64_t>(delta));
        if (t.IsMatch()) {
            change(kLh5NC + static_cast<std::size_t>(Lh5PositionCode(t.distance)), delta);
            positions += static_cast<std::uint64_t>(static_cast<std::int64_t>(delta));
        }
    }
    double bits() const {
        const FLogTable& flog = fLog();
        return flog(static_cast<std::uint32_t>(symbols)) +
               flog(static_cast<std::uint32_t>(positions)) - sumFLog + used;
    }
};

// Moves the boundary between two adjacent blocks to the token where the pair is
// estimated cheapest, within one group of where it is.
std::size_t refineBoundary(std::span<const Lh5Token> tokens, std::size_t begin,
                           std::size_t boundary, std::size_t end, const Histogram& leftHist,
                           const Histogram& rightHist) {
    const RunningCost left(leftHist), right(rightHist);
    std::size_t best = boundary;
    double bestBits = left.bits() + right.bits();

    const std::size_t lowest = std::max(begin + 1, boundary > kGroup ? boundary - kGroup : 0);
    const std::size_t highest = std::min(end - 1, boundary + kGroup);
    RunningCost l = left, r = right;
    for (std::size_t b = boundary; b > lowest;) {  // move tokens from left to right
        --b;
        if (end - b > kLh5MaxBlockCodes) break;
        l.add(tokens[b], -1);
        r.add(tokens[b], +1);
        const double bits = l.bits() + r.bits();
        if (bits < bestBits) bestBits = bits, best = b;
    }
    l = left, r = right;
    for (std::size_t b = boundary; b < highest; ++b) {  // move tokens from right to left
        if (b + 1 - begin > kLh5MaxBlockCodes) break;
        l.add(tokens[b], +1);
        r.add(tokens[b], -1);
        const double bits = l.bits() + r.bits();
        if (bits < bestBits) bestBits = bits, best = b + 1;
    }
    return best;
}

// Greedy bottom-up merging of groups of kGroup tokens: always join the adjacent
// pair that saves most. Returns the block boundaries (0 first, the token count
// last) and each block's histogram.
std::vector<std::size_t> mergeGroups(std::span<const Lh5Token> tokens,
                                     std::vector<Histogram>& hists) {
    std::vector<Block> blocks;
    for (std::size_t begin = 0; begin < tokens.size(); begin += kGroup) {
        Block b;
        b.begin = begin;
        b.end = std::min(tokens.size(), begin + kGroup);
        for (std::size_t k = b.begin; k < b.end; ++k) addToken(b.hist, tokens[k]);
        b.bits = estimateBits(b.hist);
        b.prev = static_cast<int>(blocks.size()) - 1;
        b.next = static_cast<int>(blocks.size()) + 1;
        blocks.push_back(b);
    }
    blocks.back().next = -1;

    std::priority_queue<Candidate> queue;
    Histogram merged;
    const auto consider = [&](int left) {
        if (left < 0) return;
        const Block& a = blocks[static_cast<std::size_t>(left)];
        if (a.next < 0) return;
        const Block& b = blocks[static_cast<std::size_t>(a.next)];
        if (b.end - a.begin > kLh5MaxBlockCodes) return;
        for (std::size_t s = 0; s < kSymbols; ++s) merged[s] = a.hist[s] + b.hist[s];
        const double mergedBits = estimateBits(merged);
        const double gain = a.bits + b.bits - mergedBits;
        if (gain > 0) queue.push({gain, mergedBits, left, a.version, b.version});
    };
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) consider(static_cast<int>(i));
    while (!queue.empty()) {
        const Candidate c = queue.top();
        queue.pop();
        Block& a = blocks[static_cast<std::size_t>(c.left)];
        if (!a.alive || a.version != c.leftVersion || a.next < 0) continue;
        Block& b = blocks[static_cast<std::size_t>(a.next)];
        if (b.version != c.rightVersion) continue;
        for (std::size_t s = 0; s < kSymbols; ++s) a.hist[s] += b.hist[s];
        a.end = b.end;
        a.bits = c.mergedBits;
        a.next = b.next;
        if (b.next >= 0) blocks[static_cast<std::size_t>(b.next)].prev = c.left;
        b.alive = false;
        ++a.version;
        consider(a.prev);
        consider(c.left);
    }

    std::vector<std::size_t> bounds{0};
    for (int i = 0; i >= 0; i = blocks[static_cast<std::size_t>(i)].next) {
        bounds.push_back(blocks[static_cast<std::size_t>(i)].end);
        hists.push_back(blocks[static_cast<std::size_t>(i)].hist);
    }
    return bounds;
}

// Fine-tunes every inner boundary, left to right, to the token.
void refineBoundaries(std::span<const Lh5Token> tokens, std::vector<std::size_t>& bounds,
                      std::vector<Histogram>& hists) {
    for (std::size_t k = 1; k + 1 < bounds.size(); ++k) {
        // hists[k - 1] already reflects the refined bounds[k - 1].
        const std::size_t moved =
            refineBoundary(tokens, bounds[k - 1], bounds[k], bounds[k + 1], hists[k - 1], hists[k]);
        for (std::size_t t = moved; t < bounds[k]; ++t) addToken(hists[k], tokens[t]);
        for (std::size_t t = bounds[k]; t < moved; ++t) removeToken(hists[k], tokens[t]);
        bounds[k] = moved;
    }
}

// Boundaries refined towards each other can leave a sliver between them: joins
// each block to the next where that is estimated cheaper. Returns the sizes.
std::vector<std::size_t> joinSlivers(std::span<const Lh5Token> tokens,
                                     const std::vector<std::size_t>& bounds) {
    const auto histogram = [&](std::size_t from, std::size_t to) {
        Histogram h{};
        for (std::size_t t = from; t < to; ++t) addToken(h, tokens[t]);
        return h;
    };
    std::vector<std::size_t> sizes;
    Histogram current = histogram(bounds[0], bounds[1]), merged;
    double currentBits = estimateBits(current);
    std::size_t begin = bounds[0];
    for (std::size_t k = 1; k + 1 < bounds.size(); ++k) {
        const Histogram next = histogram(bounds[k], bounds[k + 1]);
        const double nextBits = estimateBits(next);
        for (std::size_t s = 0; s < kSymbols; ++s) merged[s] = current[s] + next[s];
        const double mergedBits = estimateBits(merged);
        if (bounds[k + 1] - begin <= kLh5MaxBlockCodes && mergedBits < currentBits + nextBits) {
            current = merged;
            currentBits = mergedBits;
            continue;
        }
        sizes.push_back(bounds[k] - begin);
        begin = bounds[k];
        current = next;
        currentBits = nextBits;
    }
    sizes.push_back(bounds.back() - begin);
    return sizes;
}

}  // namespace

std::vector<std::size_t> SplitLh5Blocks(std::span<const Lh5Token> tokens) {
    if (tokens.empty()) return {};
    std::vector<Histogram> hists;
    std::vector<std::size_t> bounds = mergeGroups(tokens, hists);
    refineBoundaries(tokens, bounds, hists);
    return joinSlivers(tokens, bounds);
}
