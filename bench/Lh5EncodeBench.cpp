// -lh5- encoding on a 50 MiB mixed corpus: our EncodeLH5 (default lazy parse and
// the optimal parse) side by side with jlha packing the same bytes into an archive
// (whole process: Java start, file read, CRC, archive write). Prints throughput in
// MiB/s and output size of each, and the ratios ours/jlha.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../tests/support/LhaArchive.h"
#include "CodecBench.h"
#include "MixedCorpus.h"
#include "compress/Lh5Decoder.h"
#include "compress/Lh5Encoder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Made lazily, once, and shared by all three benchmarks, so generating it is never timed.
const std::string& corpus() {
    static const std::string c = MakeMixedCorpus(kCorpusBytes);
    return c;
}

double mibPerSecond(std::size_t bytes, Clock::duration d) {
    return double(bytes) / kMiB / std::chrono::duration<double>(d).count();
}

// Best single-run throughput and the output size of each contender.
struct Result {
    double bestMiBs = 0;
    std::size_t size = 0;
};
Result gLazy, gOptimal, gJlha;

// An untimed first encode is used for the round-trip check and the output size; the loop then
// times repeat encodes of the same options.
void encode(benchmark::State& state, const Lh5ParserOptions& options, Result& result) {
    const std::string& data = corpus();
    const std::string packed = EncodeLH5(data, options);
    // The skip comes before size is set, so a stream that fails to decode leaves the result at 0
    // and out of the summary.
    if (DecodeLH5(packed, data.size()) != data)
        return state.SkipWithError("the stream does not decode to the corpus");
    result.size = packed.size();
    for (auto _ : state) {
        const auto start = Clock::now();
        std::string out = EncodeLH5(data, options);
        benchmark::DoNotOptimize(out.data());
        // Keeps the fastest single iteration, not the mean.
        result.bestMiBs =
            std::max(result.bestMiBs, mibPerSecond(data.size(), Clock::now() - start));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
    state.counters["out_bytes"] = double(result.size);
    // Output as a percentage of input: 20 MiB packed from 50 MiB gives 40.
    state.counters["ratio_pct"] = 100.0 * double(result.size) / double(data.size());
}

void BM_EncodeLH5(benchmark::State& state) {
    encode(state, Lh5ParserOptions{}, gLazy);
}
// A fixed three iterations keep the run time bounded on 50 MiB.
BENCHMARK(BM_EncodeLH5)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EncodeLH5Optimal(benchmark::State& state) {
    Lh5ParserOptions options;
    options.optimal = true;
    encode(state, options, gOptimal);
}
// The optimal parse runs once only.
BENCHMARK(BM_EncodeLH5Optimal)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_JlhaCompress(benchmark::State& state) {
    if (!haveCommand("jlha"))
        return state.SkipWithError(
            "jlha not installed (Debian jlha-utils): no peer to compare with");
    const std::string& data = corpus();
    const fs::path dir = fs::path(GATE_BINARY_DIR) / "lh5-encode-bench";
    fs::create_directories(dir);
    // The corpus is written once, outside the loop. The command deletes corpus.lzh each time, so
    // every iteration creates a new archive.
    std::ofstream(dir / "corpus.bin", std::ios::binary) << data;
    // c: create, 2: header level 2, o5: -lh5-, q: quiet.
    const std::string command =
        "cd '" + dir.string() +
        "' && rm -f corpus.lzh && jlha c2o5q corpus.lzh corpus.bin >/dev/null";
    for (auto _ : state) {
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) return state.SkipWithError("jlha failed");
        const auto elapsed = Clock::now() - start;
        // The process time is reported as the iteration time through UseManualTime.
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        gJlha.bestMiBs = std::max(gJlha.bestMiBs, mibPerSecond(data.size(), elapsed));
    }
    // The size comes from the archive of the last iteration. Only corpus.bin is removed;
    // corpus.lzh stays.
    const auto member = ReadFirstLhaMember(ReadFile(dir / "corpus.lzh"));
    fs::remove(dir / "corpus.bin");
    // Only method and size are checked here; no CRC check is made against the corpus.
    if (!member || member->method != "-lh5-" || member->originalSize != data.size())
        return state.SkipWithError("jlha made no -lh5- member of the corpus");
    gJlha.size = member->packed.size();
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
    state.counters["out_bytes"] = double(gJlha.size);
    state.counters["ratio_pct"] = 100.0 * double(gJlha.size) / double(data.size());
}
BENCHMARK(BM_JlhaCompress)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void summarize(const char* name, const Result& ours) {
    if (ours.size == 0) return;
    std::printf("-lh5- encoding, %s: %zu bytes at %.1f MiB/s (best run)", name, ours.size,
                ours.bestMiBs);
    // The ratios need a jlha size, which is set only after jlha has run and its member was
    // accepted.
    if (gJlha.size > 0)
        std::printf("; size ours/jlha %.4f, speed ours/jlha %.2f",
                    double(ours.size) / double(gJlha.size), ours.bestMiBs / gJlha.bestMiBs);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("corpus: %zu bytes (MakeMixedCorpus)\n", kCorpusBytes);
    if (gJlha.size > 0)
        std::printf("-lh5- encoding, jlha (whole process): %zu bytes at %.1f MiB/s (best run)\n",
                    gJlha.size, gJlha.bestMiBs);
    else
        std::printf("-lh5- encoding, jlha: skipped (not installed or failed), no ratios\n");
    summarize("ours, lazy (default)", gLazy);
    summarize("ours, optimal", gOptimal);
    return 0;
}
