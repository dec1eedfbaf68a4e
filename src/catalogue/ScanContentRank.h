#pragma once
// Ranks of content keywords, 0 (best) to 98, from how early a word first occurs in
// a file and how often it occurs:
//   rank = floor(50 * p / (p + 100)) + min(49, floor(98 / (f + 1)))
// where p is the word position of the first occurrence (0 for the first word) and
// f the number of occurrences. The position term grows from 0 to 49 (25 at
// word 100), the frequency term falls from 49 (once) to 0 (98 times or more).
// Occurrences are counted ignoring case (text/Utf8Case.h), and every spelling of a word gets
// the same rank: the engine, ignoring case, unites the lists of all spellings and
// keeps the worse rank of a document, so differing ranks would only lose.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/ScanWords.h"

std::uint8_t ContentRank(std::size_t firstPosition, std::size_t occurrences);

struct TRankedWord {
    std::string_view word;  // valid until the next Clear or Add
    std::uint8_t rank = 0;
};

// The content words of one file and their ranks.
class TContentRanking : public TContentWordSink {
  public:
    void Clear();
    void Add(std::string_view word, std::size_t position);
    void Word(std::string_view word, std::size_t position) override { Add(word, position); }

    // The `maxWords` best words ignoring case (by rank, then by first position,
    // then by first appearance), every spelling of each, in order of first
    // appearance. Fills `out` (cleared first).
    void Best(std::size_t maxWords, std::vector<TRankedWord>& out);

    // Distinct words ignoring case.
    std::size_t WordCount() const { return stats_.size(); }

  private:
    struct THash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    using TIndex = std::unordered_map<std::string, std::uint32_t, THash, std::equal_to<>>;
    struct TStat {
        std::size_t firstPosition;
        std::size_t occurrences;
        std::uint32_t order;  // of first appearance
        std::uint8_t rank;
        bool chosen;
    };

    TIndex folded_;     // word ignoring case -> stats_ index
    TIndex spellings_;  // word as written -> stats_ index
    std::vector<const std::pair<const std::string, std::uint32_t>*> spellingOrder_;
    std::vector<TStat> stats_;
    std::string fold_;
};
