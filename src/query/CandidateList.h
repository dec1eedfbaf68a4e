#pragma once
// Candidate lists: the documents a query word matched, as a byte string of 4-byte
// entries
//   bytes 0-2  document number, least significant byte first
//   byte  3    rank: 0 (best) to 99 a content match, RankFileName, RankDirectory
// Only the document number takes part in sorting and comparing; equal numbers
// mean the same document. The word operators are set operations done by joining,
// sorting and one linear pass.
//
// A trailing fragment of fewer than 4 bytes is no entry: SortCandidates and
// NormalizeCandidates leave it at the end of the list, every operation that
// builds a new list drops it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using TCandidateList = std::string;

inline constexpr std::size_t KeyWidth = 3;
inline constexpr std::size_t kCandidateEntrySize = KeyWidth + 1;

inline constexpr std::uint8_t RankFileName = 100;
inline constexpr std::uint8_t RankDirectory = 101;

// Bytes of the list collected for one word past which no further fan list is
// appended (80 000 entries).
inline constexpr std::size_t CandidateLimit = 320000;

// Pseudo-random pivots for SortCandidates. Owned by the caller, so concurrent
// searches never share one; a fixed seed gives a reproducible order.
class TCandidateRandom {
  public:
    explicit TCandidateRandom(std::uint64_t seed = 0x5eed) : state_(seed) {}

    std::uint64_t Next();

    // A value in [0, n) for n >= 1.
    std::size_t Below(std::size_t n);

  private:
    std::uint64_t state_;
};

// Which kinds of match the search looks for.
struct TCandidateKinds {
    bool fileNames = true;    // rank RankFileName
    bool content = true;      // ranks below RankFileName
    bool directories = true;  // rank RankDirectory
};

std::size_t CandidateCount(std::string_view list);

// Entry i (from 0) of the list, its document number bytes and its rank.
// Throw std::out_of_range unless i < CandidateCount(list).
std::string_view CandidateEntry(std::string_view list, std::size_t i);
std::string_view CandidateKey(std::string_view list, std::size_t i);
std::uint8_t CandidateRank(std::string_view list, std::size_t i);
std::uint32_t CandidateDocument(std::string_view list, std::size_t i);

// Appends one entry; the document number is cut to its low 24 bits.
void AppendCandidate(TCandidateList& list, std::uint32_t document, std::uint8_t rank);

// The entries, in their order, of a kind the search looks for; ranks above
// RankDirectory are never kept.
TCandidateList FilterByKind(std::string_view list, const TCandidateKinds& kinds);

// Ascending document numbers; entries of equal numbers end in no particular order.
// Expected O(n log n) whatever the input order, all-equal numbers included.
void SortCandidates(TCandidateList& list, TCandidateRandom& random);

// One entry per document, in document order, keeping the larger rank (the
// first such entry when ranks tie). A list of fewer than two entries is left as
// it is, unsorted.
void NormalizeCandidates(TCandidateList& list, TCandidateRandom& random);

// Rank of a document found by both sides of an AND.
std::uint8_t CombinedRank(std::uint8_t a, std::uint8_t b);

// a followed by b, normalised.
TCandidateList UniteCandidates(std::string_view a, std::string_view b, TCandidateRandom& random);

// a followed by b, sorted; every entry whose successor has the same document
// number gives one entry of that number with the two entries' CombinedRank.
// For lists that hold each document once this is the documents in both, in
// document order; a document held three times gives two entries.
TCandidateList IntersectCandidates(std::string_view a, std::string_view b,
                                   TCandidateRandom& random);

// a followed by b; with two entries or more it is sorted and neighbouring pairs
// of equal document numbers are deleted, so a document survives (once) when it
// occurs an odd number of times in all.
TCandidateList SubtractCandidates(std::string_view a, std::string_view b, TCandidateRandom& random);
