#pragma once
// Hash-chain match finder over the -lh5- window: every position of the input is
// entered into chains keyed by its first three bytes; a search walks the chain of
// the current position, newest first, up to a bounded depth.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct Lh5Match {
    std::uint16_t length;    // 3..256
    std::uint16_t distance;  // coded distance: the match starts distance + 1 bytes back
};

class Lh5MatchFinder {
  public:
    // No search returns more matches than this.
    static constexpr std::size_t kMaxMatches = 256;

    // `maxChain`: candidates examined per search; a search stops early once it
    // has a match of `niceLength` bytes.
    Lh5MatchFinder(std::string_view data, int maxChain, int niceLength);

    // Enters `pos` into the chains and writes to `out` the matches at `pos`, each
    // longer than the one before and the nearest of its length. Returns how many.
    // Positions must be entered in increasing order, each once (here or by Insert).
    std::size_t FindMatches(std::size_t pos, Lh5Match* out);

    // Enters `pos` into the chains without searching.
    void Insert(std::size_t pos);

  private:
    static constexpr int kHashBits = 15;
    static constexpr std::uint32_t kNoPosition = 0;

    std::uint32_t hashAt(std::size_t pos) const;
    std::uint32_t relative(std::size_t pos);
    std::size_t matchLength(std::size_t older, std::size_t pos, std::size_t limit) const;

    std::string_view data_;
    int maxChain_;
    std::size_t niceLength_;
    // Positions are stored as 32-bit offsets from base_ - 1, so 0 marks an empty
    // slot; base_ moves forward as the input goes on, so any input size works.
    std::size_t base_ = 0;
    std::vector<std::uint32_t> head_;
    std::vector<std::uint32_t> prev_;  // indexed by position modulo the window
};
