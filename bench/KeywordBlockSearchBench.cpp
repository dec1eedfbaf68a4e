// The keyword reader's block search against the skip-table search it replaced,
// on the largest letter block of a synthetic medium (written once under /tmp and
// reused). Rates are bytes of the block per second; every search scans the whole
// block: a needle that is absent, or a lookup sequence that runs over every hit.
//
// Patterns: "absent" (a substring found nowhere), "common" (a three-letter
// substring of the block's middle keyword, found many times), "key" (the record
// key 01 04 word 03 of the block's last keyword, the whole-word lookup), "prefix"
// (01 04 and the first three bytes of the last keyword, every keyword beginning
// with them). RecordStarts passes over the block finding every record start,
// the least that a sorted index of the block's records would cost to build.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/SyntheticCatalogue.h"
#include "indexfiles/FileRead.h"
#include "indexfiles/IndexFileNames.h"
#include "indexfiles/KeywordBlockSearch.h"
#include "indexfiles/KeywordListFile.h"
#include "indexfiles/TSimpleIndexerKeyWords.h"
#include "text/FastFind.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kDocuments = 100000;
const fs::path kRoot = "/tmp/gate-bench-keywords-1x100000-s1";

struct TBlock {
    std::string bytes;
    std::vector<std::string> patterns;  // in the order of kPatternNames
};

constexpr const char* kPatternNames[] = {"absent", "common", "key", "prefix"};

const TBlock& block() {
    static const TBlock b = [] {
        const fs::path done = kRoot / "complete";
        if (!fs::exists(done)) {
            fs::remove_all(kRoot);
            fs::create_directories(kRoot);
            WriteSyntheticCatalogue(kRoot, {1, kDocuments, 1});
            std::ofstream(done) << "ok\n";
        }
        TSimpleIndexerKeyWords reader;
        reader.Open((kRoot / SyntheticIndexName(1) / kKeywordListFileName).string(),
                    kKeywordNumberWidth);
        reader.LoadLetterTable();
        TBlock out;
        std::vector<std::string> keywords;
        for (int letter = 0; letter < 256; ++letter) {
            std::vector<std::string> seen;
            reader.VisitLetterBlock(static_cast<unsigned char>(letter), true,
                                    [&](std::string_view keyword, std::int32_t) {
                                        seen.emplace_back(keyword);
                                        return true;
                                    });
            if (reader.Data().size() > out.bytes.size()) {
                out.bytes = reader.Data();
                keywords = std::move(seen);
            }
        }
        std::string unused;
        ReadFileSlice("", 0, 0, unused);
        const std::string& middle = keywords[keywords.size() / 2];
        const std::string& last = keywords.back();
        out.patterns = {"qqzx", middle.substr(1, 3), "\x01\x04" + last + '\x03',
                        "\x01\x04" + last.substr(0, 3)};
        return out;
    }();
    return b;
}

void setRate(benchmark::State& state, std::size_t hits) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(block().bytes.size()));
    state.counters["block_bytes"] = static_cast<double>(block().bytes.size());
    state.counters["hits"] = static_cast<double>(hits);
}

// A lookup sequence as the reader runs it: start 1 (or -1 folded), then each
// hit plus one, until nothing more is found.
template <typename Find>
std::size_t sequence(bool fold, Find find) {
    const int sign = fold ? -1 : 1;
    std::size_t hits = 0;
    for (int p = find(sign, false); p != 0; p = find(sign * (p + 1), true)) ++hits;
    return hits;
}

void BM_SkipTable(benchmark::State& state) {
    const std::string& text = block().bytes;
    const std::string& pattern = block().patterns[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(kPatternNames[state.range(0)]);
    TSkipTable table;
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = sequence(state.range(1) != 0, [&](int start, bool continued) {
            return continued ? FindFastAgain(table, text, pattern, start)
                             : FindFast(table, text, pattern, start);
        });
        benchmark::DoNotOptimize(hits);
    }
    setRate(state, hits);
}

void BM_BlockSearch(benchmark::State& state) {
    const std::string& text = block().bytes;
    const std::string& pattern = block().patterns[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(kPatternNames[state.range(0)]);
    TKeywordBlockSearch search;
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = sequence(state.range(1) != 0, [&](int start, bool continued) {
            return search.Find(text, pattern, start, continued);
        });
        benchmark::DoNotOptimize(hits);
    }
    setRate(state, hits);
    state.counters["vectorised"] = TKeywordBlockSearch::Vectorised() ? 1 : 0;
}

void BM_RecordStarts(benchmark::State& state) {
    const std::string_view text = block().bytes;
    const char recordKey[] = {kKeywordRecordStart, kKeywordTextStart};
    std::size_t records = 0;
    for (auto _ : state) {
        records = 0;
        for (std::size_t at = text.find(recordKey, 0, 2); at != std::string_view::npos;
             at = text.find(recordKey, at + 2, 2))
            ++records;
        benchmark::DoNotOptimize(records);
    }
    setRate(state, records);
}

void patterns(benchmark::internal::Benchmark* b) {
    b->ArgNames({"pattern", "fold"});
    for (int pattern = 0; pattern < static_cast<int>(std::size(kPatternNames)); ++pattern) {
        for (const int fold : {0, 1}) b->Args({pattern, fold});
    }
}

}  // namespace

BENCHMARK(BM_SkipTable)->Apply(patterns);
BENCHMARK(BM_BlockSearch)->Apply(patterns);
BENCHMARK(BM_RecordStarts);

BENCHMARK_MAIN();
