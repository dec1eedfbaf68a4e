/*
 * Splits the input into literal and match tokens, one stretch per ParseNext call, pricing each
 * symbol from decayed statistics of the tokens already emitted. makePrices turns frequencies into
 * -log2 estimates. parseLazy then makes a greedy choice with a one-byte lookahead, while the
 * optimal mode gathers every match of a stretch with collectMatches and lets choosePath pick the
 * cheapest path over them. Both modes feed positions to the shared match finder in increasing
 * order, tracked through pos_ and, in the lazy mode, entered_. After each call the emitted tokens
 * are counted into stats_, so later stretches are priced from earlier ones.
 */
#include "compress/Lh5Parser.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Marks a DP cost not yet reached; each position is reached through the literal edge from the one
// before before it is read, so no price is ever added to this value.
constexpr std::uint32_t kUnreached = std::numeric_limits<std::uint32_t>::max();
// Prices are in sixteenths of a bit: a 4-bit symbol costs 64.
constexpr double kPriceScale = 16.0;
// Beyond the nominal stretch the DP continues until no match crosses the current
// position, but not further than this.
constexpr std::size_t kMaxOverrun = 1024;
// Weight of the statistics of earlier stretches against the current one.
constexpr double kHistoryWeight = 0.5;

}  // namespace

Lh5Parser::Lh5Parser(std::string_view data, const Lh5ParserOptions& options)
    : data_(data), options_(options), finder_(data, options.maxChain, options.niceLength) {
    // With a stretch of 0 the lazy parse would end where it starts and pos_ would not move, so
    // both settings are raised to at least 1.
    options_.stretch = std::max<std::size_t>(options_.stretch, 1);
    options_.passes = std::max(options_.passes, 1);
    // Prior statistics: literals uniform, shorter matches and nearer positions likelier.
    for (int s = 0; s < 256; ++s) stats_.symbol[static_cast<std::size_t>(s)] = 4;
    // Length len has code len + 253; the prior weight 64 / (len - 2)^2 gives 64 to length 3, 16 to
    // length 4 and 1 to length 10.
    for (int len = kLh5Threshold; len <= kLh5MaxMatch; ++len)
        stats_.symbol[static_cast<std::size_t>(len + kLh5MatchCodeBias)] =
            64.0 / ((len - 2) * (len - 2));
    for (int p = 0; p < kLh5NP; ++p) stats_.position[static_cast<std::size_t>(p)] = 8;
}

// Adds one to the frequency of each token's symbol and, for a match, of its position code; the
// weights are doubles so that callers can decay them by kHistoryWeight first.
void Lh5Parser::count(Stats& stats, const Lh5Token* begin, const Lh5Token* end) {
    for (const Lh5Token* t = begin; t != end; ++t) {
        stats.symbol[t->symbol] += 1;
        if (t->IsMatch())
            stats.position[static_cast<std::size_t>(Lh5PositionCode(t->distance))] += 1;
    }
}

void Lh5Parser::makePrices(const Stats& stats, Prices& prices) {
    // -log2 of the smoothed frequency, kept within the lengths a code can have.
    const auto fill = [](const auto& freq, auto& price) {
        constexpr double kSmoothing = 0.25;
        double total = 0;
        for (double f : freq) total += f + kSmoothing;
        for (std::size_t s = 0; s < freq.size(); ++s) {
            // Example: with a smoothed total of 64 and a frequency of 3.75, the estimate is
            // log2(64 / 4) = 4 bits, stored as 64; the clamp keeps rare symbols at most 16 bits
            // and common ones at least 1.
            const double bits = std::log2(total / (freq[s] + kSmoothing));
            price[s] = static_cast<std::uint32_t>(
                std::lround(std::clamp(bits, 1.0, double(kLh5MaxCodeLength)) * kPriceScale));
        }
    };
    fill(stats.symbol, prices.symbol);
    fill(stats.position, prices.position);
    // Position code p >= 2 is followed by p - 1 extra distance bits, so p = 5 costs 4 bits (64
    // units) more; codes 0 and 1 carry none.
    for (std::size_t p = 2; p < prices.position.size(); ++p)
        prices.position[p] += static_cast<std::uint32_t>((p - 1) * kPriceScale);
}

// Finds the matches of every position of the stretch starting at `start` and
// returns the stretch length. A stretch ends early at a match of nice length,
// which is returned in `forced` (length 0 otherwise) and not part of the stretch.
std::size_t Lh5Parser::collectMatches(std::size_t start, Lh5Match& forced) {
    forced = {0, 0};
    matches_.clear();
    matchBegin_.clear();
    const std::size_t remaining = data_.size() - start;
    const std::size_t nominal = std::min(options_.stretch, remaining);
    const std::size_t hardEnd = std::min(nominal + kMaxOverrun, remaining);
    std::size_t reach = 0;  // furthest end of any match found so far
    std::size_t i = 0;
    Lh5Match found[Lh5MatchFinder::kMaxMatches];
    for (; i < hardEnd; ++i) {
        // Past the nominal stretch, stop at the first position that no earlier match runs beyond,
        // so the stretch end cuts no match short; hardEnd bounds this search.
        if (i >= nominal && reach <= i) break;
        // matchBegin_[i] is the index in matches_ of position i's first match; the entry pushed
        // after the loop closes the last range.
        matchBegin_.push_back(static_cast<std::uint32_t>(matches_.size()));
        const std::size_t n = finder_.FindMatches(start + i, found);
        if (n == 0) continue;
        const Lh5Match& longest = found[n - 1];
        // A nice-length match is taken outright: its entry is dropped and i stays at its position,
        // so the returned length excludes it, while FindMatches has already entered that position.
        if (longest.length >= options_.niceLength) {
            forced = longest;
            matchBegin_.pop_back();
            break;
        }
        matches_.insert(matches_.end(), found, found + n);
        reach = std::max(reach, i + longest.length);
    }
    matchBegin_.push_back(static_cast<std::uint32_t>(matches_.size()));
    return i;
}

// Shortest-path DP over the stretch: cost_[j] is the cheapest price of coding its first j bytes
// and via_[j] the token that ends there; each position offers a literal edge and match edges of
// every length from 3 up to each found match.
void Lh5Parser::choosePath(std::size_t start, std::size_t end, const Prices& prices,
                           std::vector<Lh5Token>& out) {
    cost_.assign(end + 1, kUnreached);
    via_.resize(end + 1);
    cost_[0] = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data_.data() + start);
    for (std::size_t i = 0; i < end; ++i) {
        const std::uint32_t here = cost_[i];
        const std::uint32_t lit = here + prices.symbol[bytes[i]];
        if (lit < cost_[i + 1]) {
            cost_[i + 1] = lit;
            via_[i + 1] = Lh5Token::Literal(bytes[i]);
        }
        // len carries over between a position's matches: as they come in increasing length, each
        // length is priced with the first match that reaches it. Example: length 5 at distance 10
        // and length 8 at distance 900 give lengths 3..5 from distance 10 and 6..8 from 900.
        std::size_t len = kLh5Threshold;
        for (std::uint32_t m = matchBegin_[i]; m < matchBegin_[i + 1]; ++m) {
            const Lh5Match match = matches_[m];
            const std::uint32_t base =
                here + prices.position[static_cast<std::size_t>(Lh5PositionCode(match.distance))];
            // A match is cut at the stretch end; a shorter copy from the same distance is still a
            // valid match.
            const std::size_t last = std::min<std::size_t>(match.length, end - i);
            for (; len <= last; ++len) {
                const std::uint32_t c = base + prices.symbol[len + kLh5MatchCodeBias];
                if (c < cost_[i + len]) {
                    cost_[i + len] = c;
                    via_[i + len] = Lh5Token::Match(static_cast<int>(len), match.distance);
                }
            }
        }
    }
    path_.clear();
    // Walks back from the end along the chosen tokens, which come out last first, hence the
    // reversed insert.
    for (std::size_t j = end; j > 0;) {
        const Lh5Token t = via_[j];
        path_.push_back(t);
        j -= t.IsMatch() ? static_cast<std::size_t>(t.MatchLength()) : 1;
    }
    out.insert(out.end(), path_.rbegin(), path_.rend());
}

// Greedy parse with one byte of lookahead: a match is taken unless the best match at the next byte
// saves more bits, in which case a literal goes first and the next byte's matches are reused
// without another search.
void Lh5Parser::parseLazy(std::size_t start, const Prices& prices, std::vector<Lh5Token>& out) {
    const std::size_t size = data_.size();
    const std::size_t nominalEnd = start + std::min(options_.stretch, size - start);
    // A match may start one byte past the stretch and run its full length beyond it.
    const std::size_t priced = std::min(size - start, options_.stretch + 1 + kLh5MaxMatch);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data_.data() + start);
    // literalSum_[k] is the literal price of the stretch's first k bytes, so a match's saving is
    // one subtraction; priced reaches the furthest byte a match starting at nominalEnd can cover.
    literalSum_.resize(priced + 1);
    literalSum_[0] = 0;
    for (std::size_t k = 0; k < priced; ++k)
        literalSum_[k + 1] = literalSum_[k] + prices.symbol[bytes[k]];

    // The match at `pos` that saves most bits against literals; -1 if none saves any.
    const auto bestMatch = [&](std::size_t pos, const Lh5Match* found, std::size_t n,
                               std::int64_t& saving) {
        int best = -1;
        saving = 0;
        const std::size_t at = pos - start;
        for (std::size_t k = 0; k < n; ++k) {
            const std::int64_t price =
                prices.symbol[found[k].length + kLh5MatchCodeBias] +
                prices.position[static_cast<std::size_t>(Lh5PositionCode(found[k].distance))];
            const std::int64_t s =
                std::int64_t{literalSum_[at + found[k].length]} - literalSum_[at] - price;
            // The >= lets a later, longer match win a tie.
            if (s > 0 && s >= saving) saving = s, best = static_cast<int>(k);
        }
        return best;
    };

    Lh5Match current[Lh5MatchFinder::kMaxMatches];
    Lh5Match next[Lh5MatchFinder::kMaxMatches];
    std::size_t currentCount = 0;
    bool haveCurrent = false;
    std::size_t i = start;
    while (i < nominalEnd) {
        if (!haveCurrent) {
            // A position already entered into the finder is not searched again and is treated as
            // having no matches.
            currentCount = i >= entered_ ? finder_.FindMatches(i, current) : 0;
            entered_ = std::max(entered_, i + 1);
        }
        haveCurrent = false;
        std::int64_t saving;
        const int best = bestMatch(i, current, currentCount, saving);
        if (best < 0) {
            out.push_back(Lh5Token::Literal(bytes[i - start]));
            ++i;
            continue;
        }
        const Lh5Match chosen = current[best];
        // A nice-length match, or one at the last byte, is taken without lookahead.
        if (chosen.length < options_.niceLength && i + 1 < size) {
            const std::size_t nextCount = finder_.FindMatches(i + 1, next);
            entered_ = i + 2;
            std::int64_t nextSaving;
            if (bestMatch(i + 1, next, nextCount, nextSaving) >= 0 && nextSaving > saving) {
                out.push_back(Lh5Token::Literal(bytes[i - start]));
                ++i;
                std::copy(next, next + nextCount, current);
                currentCount = nextCount;
                haveCurrent = true;
                continue;
            }
        }
        out.push_back(Lh5Token::Match(chosen.length, chosen.distance));
        i += chosen.length;
        // Enters the covered bytes the finder has not seen yet, keeping its chains complete.
        for (; entered_ < i; ++entered_) finder_.Insert(entered_);
    }
    // i may stand past nominalEnd when the last match ran over it; the next call starts there.
    pos_ = i;
}

void Lh5Parser::ParseNext(std::vector<Lh5Token>& out) {
    if (Done()) return;
    const std::size_t start = pos_;
    const std::size_t first = out.size();
    Prices prices;
    makePrices(stats_, prices);

    if (!options_.optimal) {
        parseLazy(start, prices, out);
    } else {
        Lh5Match forced;
        const std::size_t end = collectMatches(start, forced);
        // Each pass but the last prices a trial path, mixes its counts into halved history,
        // reprices, then discards the trial tokens; with passes = 1 the loop does not run.
        for (int pass = 1; pass < options_.passes && end > 0; ++pass) {
            // Price the stretch again with its own statistics mixed in.
            choosePath(start, end, prices, out);
            Stats mixed = stats_;
            for (double& f : mixed.symbol) f *= kHistoryWeight;
            for (double& f : mixed.position) f *= kHistoryWeight;
            count(mixed, out.data() + first, out.data() + out.size());
            makePrices(mixed, prices);
            out.resize(first);
        }
        if (end > 0) choosePath(start, end, prices, out);
        pos_ = start + end;

        if (forced.length > 0) {
            out.push_back(Lh5Token::Match(forced.length, forced.distance));
            // The match's first byte was entered by collectMatches; the other bytes it covers are
            // entered here.
            for (std::size_t k = 1; k < forced.length; ++k) finder_.Insert(pos_ + k);
            pos_ += forced.length;
        }
    }

    // Halves the history and adds this call's tokens, so recent stretches weigh most in the next
    // prices.
    for (double& f : stats_.symbol) f *= kHistoryWeight;
    for (double& f : stats_.position) f *= kHistoryWeight;
    count(stats_, out.data() + first, out.data() + out.size());
}
