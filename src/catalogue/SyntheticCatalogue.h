#pragma once
// A synthetic catalogue for benchmarks and load tests: index directories full of
// made-up but realistic documents, the same bytes for the same seed on every
// platform (own generator and distributions, no std:: distributions).
//
// Each index is one scanned "medium" of Windows paths such as
// "D:\Lomira\Vastek 2019\report_kelano.doc", files 2 to 8 directories deep. Directories are
// documents too. Names are drawn from a Zipf-distributed vocabulary of pronounceable made-up words.
// Per document:
// - flag 'D' for a directory, 'F' for a file;
// - a directory's keywords are the words of its own name, rank RankDirectory;
// - a file's keywords are the words of its whole name (extension included), rank
//   RankFileName; about 30 % of the files also have content keywords, ranks 0 to
//   99 in order of appearance, and an extract made of those words;
// - a keyword is the lower-cased run of ASCII letters and digits between other
//   bytes, kept when 3 to 15 bytes long (the MinWordLen and MaxWordLen of the info);
// - the date is spread evenly over 1995-2025, the size log-uniformly from 0 to
//   2^31 - 2 (the search engine reads the size as signed).
// Paths within one index are unique.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

inline constexpr std::uint32_t kSyntheticVocabularySize = 100000;

struct TSyntheticOptions {
    std::uint32_t indexes = 1;
    std::uint32_t documents = 1000;  // per index, directories included
    std::uint64_t seed = 1;
};

struct TSyntheticTotals {
    std::uint64_t documents = 0;
    std::uint64_t directories = 0;
    std::uint64_t filesWithContent = 0;
};

// The directory name of index `number` (from 1): "synth-0001".
std::string SyntheticIndexName(std::uint32_t number);

// Writes options.indexes index directories under `root` (created when needed),
// one document at a time, so memory stays bounded by one index's keyword lists and
// the shared vocabulary. When `paths` is given, every stored path is written to it,
// one per line (LF). Throws what TCatalogueWriter throws (ECatalogueLimit for more
// documents than an index holds) and std::runtime_error when `paths` fails.
TSyntheticTotals WriteSyntheticCatalogue(const std::filesystem::path& root,
                                         const TSyntheticOptions& options,
                                         std::ostream* paths = nullptr);
