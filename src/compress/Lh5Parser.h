#pragma once
// Cost-aware LZSS parsing for the -lh5- encoder. The input is parsed stretch by
// stretch, and every choice between literals and matches weighs the bits each
// token is expected to cost under the block codes, estimated from the symbol
// statistics of the recent input: the lazy parse compares the savings of
// neighbouring matches; the optimal parse collects all matches of a stretch and
// picks the cheapest path through it by dynamic programming.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "compress/Lh5Format.h"
#include "compress/Lh5MatchFinder.h"
#include "compress/Lh5Token.h"

struct Lh5ParserOptions {
    // Optimal: the cheapest path through every stretch (slower, smaller). Otherwise
    // lazy: at each position the match saving most bits is compared with the best
    // one starting a byte later, and positions inside taken matches are not searched.
    bool optimal = false;
    int maxChain = 48;           // match candidates examined per search
    int niceLength = 128;        // a match this long is taken at once
    std::size_t stretch = 4096;  // positions priced together
    int passes = 2;              // optimal: pricing passes per stretch, the later ones
                                 // using the stretch's own statistics
};

class Lh5Parser {
  public:
    Lh5Parser(std::string_view data, const Lh5ParserOptions& options);

    bool Done() const { return pos_ >= data_.size(); }

    // Parses the next stretch of input and appends its tokens to `out`.
    void ParseNext(std::vector<Lh5Token>& out);

  private:
    // Prices are in sixteenths of a bit.
    struct Prices {
        std::array<std::uint32_t, kLh5NC> symbol;
        std::array<std::uint32_t, kLh5NP> position;  // including the extra bits
    };
    struct Stats {
        std::array<double, kLh5NC> symbol{};
        std::array<double, kLh5NP> position{};
    };

    void parseLazy(std::size_t start, const Prices& prices, std::vector<Lh5Token>& out);
    std::size_t collectMatches(std::size_t start, Lh5Match& forced);
    void choosePath(std::size_t start, std::size_t end, const Prices& prices,
                    std::vector<Lh5Token>& out);
    static void count(Stats& stats, const Lh5Token* begin, const Lh5Token* end);
    static void makePrices(const Stats& stats, Prices& prices);

    std::string_view data_;
    Lh5ParserOptions options_;
    Lh5MatchFinder finder_;
    std::size_t pos_ = 0;
    Stats stats_;

    // Per stretch: the matches found at each position, and the DP state.
    std::vector<Lh5Match> matches_;
    std::vector<std::uint32_t> matchBegin_;  // index into matches_, one past the end too
    std::vector<std::uint32_t> cost_;
    std::vector<Lh5Token> via_;  // the token that reaches each position most cheaply
    std::vector<Lh5Token> path_;
    std::vector<std::uint32_t> literalSum_;  // lazy: prefix sums of literal prices
    std::size_t entered_ = 0;                // lazy: positions below this are in the finder
};
