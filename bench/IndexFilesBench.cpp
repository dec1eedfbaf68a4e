// Writing and reading one large synthetic medium: 1,000,000 documents and
// 200,000 keywords. The index is written once (timed by BM_WriteCatalogue) and
// shared by the reader benchmarks; each reports, besides its rate, the bytes the
// reader loaded per lookup next to the size of the whole file, to show that a
// lookup reads only the block it needs.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numeric>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "catalogue/CatalogueWriter.h"
#include "indexfiles/DosDateTime.h"
#include "indexfiles/IndexFileNames.h"
#include "indexfiles/IndexInfo.h"
#include "indexfiles/TDoubleIndexer.h"
#include "indexfiles/TSimpleIndexer.h"
#include "indexfiles/TSimpleIndexerKeyWords.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kDocuments = 1'000'000;
constexpr std::uint32_t kKeywords = 200'000;
// How many of the longest keyword lists BM_GetOccurrencesLongest reads per iteration.
constexpr std::size_t kLongestLists = 1000;
// Number of prefix words drawn; BM_FindKeywordPrefix cycles through them.
constexpr std::size_t kPrefixWords = 4096;

// Strings stored back to back.
struct TStringArena {
    std::string bytes;
    // Holds Size()+1 offsets beginning with 0, and string i spans starts[i] to starts[i+1]. An
    // empty string therefore costs only an offset.
    std::vector<std::size_t> starts{0};

    void Add(std::string_view s) {
        bytes += s;
        starts.push_back(bytes.size());
    }
    std::string_view operator[](std::size_t i) const {
        return std::string_view(bytes).substr(starts[i], starts[i + 1] - starts[i]);
    }
    std::size_t Size() const { return starts.size() - 1; }
};

// The medium, generated once and deterministically. Every 16th document is a
// directory (two name keywords of rank 101); files have two name keywords (100)
// and every other file six content keywords (0..99); keyword k is also given to
// document 5k, so every keyword occurs. Keywords are drawn skewed, as word
// frequencies are: a few lists are very long, most are short.
struct TMedium {
    TStringArena keywords;
    TStringArena paths;
    TStringArena extracts;  // empty for most documents
    std::vector<std::uint32_t> occurrenceStart{0};
    std::vector<std::uint32_t> occurrenceKeyword;
    std::vector<std::uint8_t> occurrenceRank;

    TMedium() {
        // The fixed seed makes every run build the same medium.
        std::mt19937_64 rng(1234567);
        // The lowercase letters appear twice in this table, so a keyword starts with a lowercase
        // letter twice as often as with a given capital or digit.
        const std::string_view first =
            "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzABCDEFGH0123";
        const std::string_view rest = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::unordered_set<std::string> seen;
        // A word has one first character plus 2..11 more, giving 3 to 12 characters. Duplicates
        // are rejected by seen and drawn again, so all kKeywords keywords are distinct.
        while (keywords.Size() < kKeywords) {
            std::string word(1, first[rng() % first.size()]);
            for (int n = 2 + static_cast<int>(rng() % 10); n > 0; --n)
                word += rest[rng() % rest.size()];
            if (seen.insert(word).second) keywords.Add(word);
        }

        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // Returns floor(u^power * kKeywords) for a uniform u in [0,1), so the result is always
        // below kKeywords and low numbers dominate. With power 2, u = 0.5 gives keyword 50,000,
        // and half of all draws land below it.
        const auto skewed = [&](int power) {
            double u = unit(rng), p = u;
            for (int i = 1; i < power; ++i) p *= u;
            return static_cast<std::uint32_t>(p * kKeywords);
        };
        const auto add = [&](std::uint32_t keyword, std::uint8_t rank) {
            occurrenceKeyword.push_back(keyword);
            occurrenceRank.push_back(rank);
        };
        std::string path, extract;
        for (std::uint32_t d = 0; d < kDocuments; ++d) {
            const bool directory = d % 16 == 0;
            const std::uint32_t name1 = skewed(2), name2 = skewed(2);
            add(name1, directory ? RankDirectory : RankFileName);
            add(name2, directory ? RankDirectory : RankFileName);
            // kDocuments / 5 equals kKeywords, so d / 5 runs through every keyword number
            // 0..199,999 exactly once.
            if (d % 5 == 0) add(d / 5, RankFileName);
            extract.clear();
            // Directories have even numbers, so this test selects exactly the odd documents.
            if (!directory && d % 2 == 1) {
                for (int i = 0; i < 6; ++i) {
                    const std::uint32_t k = skewed(3);
                    add(k, static_cast<std::uint8_t>(rng() % 100));
                    // Only documents with d % 8 == 1 get an extract. Every other document stores
                    // an empty string, which costs the arena just an offset.
                    if (d % 8 == 1) {
                        extract += keywords[k];
                        extract += " appears in this document, which tells of ";
                    }
                }
            }
            // Closes document d's range, so occurrenceStart ends with kDocuments+1 entries and
            // KeywordsOf(d) reads [start[d], start[d+1]).
            occurrenceStart.push_back(static_cast<std::uint32_t>(occurrenceKeyword.size()));

            path = "D:\\Archive\\";
            path += keywords[name1];
            path += '\\';
            path += keywords[name2];
            // Directory paths stop after the second name and may repeat. A file's number makes its
            // path unique.
            if (!directory) path += "_" + std::to_string(d) + ".txt";
            paths.Add(path);
            extracts.Add(extract);
        }
    }

    std::span<const std::uint32_t> KeywordsOf(std::uint32_t d) const {
        return std::span(occurrenceKeyword)
            .subspan(occurrenceStart[d], occurrenceStart[d + 1] - occurrenceStart[d]);
    }

    // The keywords with the longest lists (each document counted once).
    std::vector<std::uint32_t> LongestLists(std::size_t count) const {
        // lastDocument starts at kDocuments, which no document has, so each keyword's first
        // occurrence always counts. A keyword given twice to one document, such as name1 == name2,
        // is counted once.
        std::vector<std::uint32_t> length(kKeywords, 0), lastDocument(kKeywords, kDocuments);
        for (std::uint32_t d = 0; d < kDocuments; ++d)
            for (std::uint32_t k : KeywordsOf(d))
                if (lastDocument[k] != d) {
                    lastDocument[k] = d;
                    ++length[k];
                }
        std::vector<std::uint32_t> order(kKeywords);
        std::iota(order.begin(), order.end(), 0);
        // Requires count <= kKeywords. Only the first count positions are ordered, by descending
        // list length, and ties fall in no set order.
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count),
                          order.end(),
                          [&](std::uint32_t a, std::uint32_t b) { return length[a] > length[b]; });
        order.resize(count);
        return order;
    }
};

// Built on the first call and shared afterwards. Construction of a function-local static is
// thread-safe in C++.
const TMedium& Medium() {
    static const TMedium medium;
    return medium;
}

// Feeds the documents to the writer in number order, then calls Finish. Date, size and type are
// derived from d alone. Document 17 gets the date 2007-06-18 17:17:17 and size 5,734,977, because
// the 32-bit product wraps modulo 2^32 before the modulo 10,000,000 is taken.
void WriteMedium(const TMedium& medium, const fs::path& dir) {
    TIndexInfo info;
    info.IndexName = "Benchmark medium";
    info.MediumType = "CD-ROM";
    TCatalogueWriter writer(dir, info);
    std::vector<TKeywordOccurrence> occurrences;
    for (std::uint32_t d = 0; d < kDocuments; ++d) {
        occurrences.clear();
        for (std::uint32_t i = medium.occurrenceStart[d]; i < medium.occurrenceStart[d + 1]; ++i)
            occurrences.push_back(
                {medium.keywords[medium.occurrenceKeyword[i]], medium.occurrenceRank[i]});
        writer.AddDocument(
            {medium.paths[d],
             PackDosDateTime(1990 + d % 30, 1 + d % 12, 1 + d % 28, d % 24, d % 60, d % 60),
             d * 2654435761u % 10'000'000u, d % 16 == 0 ? 'D' : 'F', occurrences,
             medium.extracts[d]});
    }
    writer.Finish();
}

// Counts regular files in the top level only; subdirectories are not descended into.
std::int64_t DirectoryBytes(const fs::path& dir) {
    std::int64_t total = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) total += static_cast<std::int64_t>(entry.file_size());
    return total;
}

// A temporary directory, removed at exit, holding the index the readers share.
class TBenchIndex {
  public:
    TBenchIndex() {
        std::string tmpl = (fs::temp_directory_path() / "gate-index-bench-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, so tmpl then holds the created directory. Only the
        // root is created here; Dir() names a path beneath it.
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = tmpl;
    }
    ~TBenchIndex() {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(root_, ignored);
    }

    fs::path Root() const { return root_; }
    fs::path Dir() const { return root_ / "medium"; }
    std::string File(const char* name) const { return (Dir() / name).string(); }
    bool Written() const { return written_; }
    void MarkWritten() { written_ = true; }

  private:
    fs::path root_;
    bool written_ = false;
};

// Each reader benchmark calls this before its timed loop, so the one-time write is never counted
// in a reader's time.
TBenchIndex& SharedIndex() {
    static TBenchIndex index;
    if (!index.Written()) {
        WriteMedium(Medium(), index.Dir());
        index.MarkWritten();
    }
    return index;
}

double PeakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux, ru_maxrss is in kilobytes, so dividing by 1024 gives MiB.
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

void BM_WriteCatalogue(benchmark::State& state) {
    const TMedium& medium = Medium();
    // A directory separate from the shared index, so each iteration's output can be removed
    // without touching what the readers use.
    static TBenchIndex scratch;
    // Medium() has already been built at this point, so the generated medium is part of the
    // baseline.
    const double peakBefore = PeakRssMiB();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const fs::path dir = scratch.Root() / "written";
        WriteMedium(medium, dir);
        // Measuring and deleting the output are excluded from the timing; bytes keeps the size
        // from the last iteration.
        state.PauseTiming();
        bytes = DirectoryBytes(dir);
        fs::remove_all(dir);
        state.ResumeTiming();
    }
    state.counters["documents_per_s"] = benchmark::Counter(
        static_cast<double>(kDocuments) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    state.counters["index_MiB"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["keywords"] = kKeywords;
    state.counters["occurrences"] = static_cast<double>(medium.occurrenceKeyword.size());
    // How far writing raised the peak above the generated medium: the writer's
    // own memory, at most.
    state.counters["writer_peak_MiB"] = PeakRssMiB() - peakBefore;
}

void BM_GetDocumentInOrder(benchmark::State& state) {
    const TBenchIndex& index = SharedIndex();
    std::uint64_t loaded = 0;
    for (auto _ : state) {
        // A new reader per iteration, so LoadedBytes holds all that one pass over every document
        // read, and loaded sums those passes.
        TSimpleIndexer reader;
        reader.Open(index.File(kDocumentListFileName), 3);
        reader.LoadBlockTable();
        for (std::uint32_t d = 0; d < kDocuments; ++d) {
            const std::string text = reader.GetDocument(static_cast<std::int32_t>(d));
            if (text.empty()) state.SkipWithError("document missing");
            benchmark::DoNotOptimize(text.data());
        }
        loaded += reader.LoadedBytes();
    }
    const double lookups =
        static_cast<double>(kDocuments) * static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(lookups));
    state.counters["bytes_read_per_doc"] = static_cast<double>(loaded) / lookups;
    state.counters["file_bytes"] =
        static_cast<double>(fs::file_size(index.File(kDocumentListFileName)));
}

// Numbers in random order: every lookup may need another block.
void BM_GetDocumentRandom(benchmark::State& state) {
    const TBenchIndex& index = SharedIndex();
    std::mt19937 rng(7);
    std::vector<std::int32_t> numbers(100'000);
    // The numbers are drawn before timing and cycled through, so each timed iteration is a single
    // lookup.
    for (std::int32_t& n : numbers) n = static_cast<std::int32_t>(rng() % kDocuments);
    // One reader serves the whole run, so LoadedBytes accumulates across all iterations before
    // being divided by their count.
    TSimpleIndexer reader;
    reader.Open(index.File(kDocumentListFileName), 3);
    reader.LoadBlockTable();
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string text = reader.GetDocument(numbers[next++ % numbers.size()]);
        if (text.empty()) state.SkipWithError("document missing");
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["bytes_read_per_doc"] =
        static_cast<double>(reader.LoadedBytes()) / static_cast<double>(state.iterations());
    state.counters["file_bytes"] =
        static_cast<double>(fs::file_size(index.File(kDocumentListFileName)));
}

// Words of three characters that begin keywords of the medium, for prefix lookups.
std::vector<std::string> PrefixWords() {
    const TMedium& medium = Medium();
    std::mt19937 rng(99);
    std::vector<std::string> words;
    for (std::size_t i = 0; i < kPrefixWords; ++i)
        words.emplace_back(medium.keywords[rng() % kKeywords].substr(0, 3));
    return words;
}

// One lookup: a whole sequence for a new word, as the engine runs it (a new word
// loads its letter block).
void BM_FindKeywordPrefix(benchmark::State& state) {
    const TBenchIndex& index = SharedIndex();
    // Arg(1) and Arg(0) below run this benchmark once case-sensitive and once not.
    const bool caseSensitive = state.range(0) != 0;
    const std::vector<std::string> words = PrefixWords();
    TSimpleIndexerKeyWords reader;
    reader.Open(index.File(kKeywordListFileName), 3);
    reader.LoadLetterTable();
    std::size_t next = 0;
    std::uint64_t loaded = 0, found = 0, lookups = 0;
    for (auto _ : state) {
        const std::string& word = words[next++ % words.size()];
        int position = 1;
        std::int32_t number = reader.FindKeyword(position, word, caseSensitive, true);
        // Read once per word, right after the first call, as the size of the data that call left
        // loaded.
        loaded += reader.Data().size();
        while (number >= 0) {
            ++found;
            // Each further call starts at abs(position) + 1, and the sequence for the word ends
            // when FindKeyword returns a negative number.
            position = std::abs(position) + 1;
            number = reader.FindKeyword(position, word, caseSensitive, true);
        }
        ++lookups;
    }
    if (found == 0) state.SkipWithError("no keyword found");
    state.SetItemsProcessed(static_cast<std::int64_t>(lookups));
    state.counters["bytes_read_per_lookup"] = static_cast<double>(loaded) / lookups;
    state.counters["keywords_per_lookup"] = static_cast<double>(found) / lookups;
    state.counters["file_bytes"] =
        static_cast<double>(fs::file_size(index.File(kKeywordListFileName)));
}

void BM_GetOccurrencesLongest(benchmark::State& state) {
    const TBenchIndex& index = SharedIndex();
    // The keyword numbers of the longest lists, found through the keyword list.
    std::vector<std::int32_t> numbers;
    {
        TSimpleIndexerKeyWords keywords;
        keywords.Open(index.File(kKeywordListFileName), 3);
        keywords.LoadLetterTable();
        for (std::uint32_t k : Medium().LongestLists(kLongestLists)) {
            int position = 1;
            // The file's keyword numbers are looked up through the keyword list, case-sensitive
            // and with the last argument false, unlike the prefix benchmark.
            numbers.push_back(keywords.FindKeyword(position, Medium().keywords[k], true, false));
        }
    }
    std::uint64_t loaded = 0, entries = 0;
    for (auto _ : state) {
        // A fresh reader per iteration, as in BM_GetDocumentInOrder, so loaded sums one pass over
        // the chosen lists per iteration.
        TDoubleIndexer reader;
        reader.Open(index.File(kFanIndexFileName), 4);
        reader.LoadBlockTable();
        for (std::int32_t number : numbers) {
            const std::string list = reader.GetOccurrences(number);
            if (list.empty()) state.SkipWithError("list missing");
            // Each entry of an occurrence list is counted as four bytes.
            entries += list.size() / 4;
        }
        loaded += reader.LoadedBytes();
    }
    const double lists =
        static_cast<double>(numbers.size()) * static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(entries));
    state.counters["lists_per_s"] = benchmark::Counter(lists, benchmark::Counter::kIsRate);
    state.counters["entries_per_list"] = static_cast<double>(entries) / lists;
    state.counters["bytes_read_per_list"] = static_cast<double>(loaded) / lists;
    state.counters["file_bytes"] =
        static_cast<double>(fs::file_size(index.File(kFanIndexFileName)));
}

// A single iteration: one full write of the million documents, reported in seconds.
BENCHMARK(BM_WriteCatalogue)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_GetDocumentInOrder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetDocumentRandom)->UseRealTime();
BENCHMARK(BM_FindKeywordPrefix)->ArgName("case_sensitive")->Arg(1)->Arg(0)->UseRealTime();
BENCHMARK(BM_GetOccurrencesLongest)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
