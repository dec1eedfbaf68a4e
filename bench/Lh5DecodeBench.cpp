// -lh5- decoding throughput on a 50 MiB mixed corpus packed by an independent
// archiver (jlha), side by side with lhasa extracting the same archive to
// /dev/null (whole process: start, archive read, CRC, output). The archive is
// cached in the build directory. Prints both in MiB/s and the ratio ours/lhasa.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "../tests/support/LhaArchive.h"
#include "CodecBench.h"
#include "MixedCorpus.h"
#include "compress/BlockHeader.h"
#include "compress/ExpandString.h"
#include "compress/Lh5Decoder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Built once by fixture(). It holds the corpus, regenerated in every process run, and the -lh5-
// member of the cached archive. When member stays empty, problem says why, and every benchmark
// that needs the member skips with that text.
struct TFixture {
    fs::path dir = fs::path(GATE_BINARY_DIR) / "lh5-bench";
    fs::path archivePath = dir / "corpus.lzh";
    std::string corpus;
    std::optional<LhaMember> member;
    std::string problem;  // why the decoding benchmarks cannot run

    // The corpus is made first because cachedMember() compares the archive against it. A valid
    // archive on disk is reused; otherwise jlha packs a new one.
    TFixture() {
        corpus = MakeMixedCorpus(kCorpusBytes);
        fs::create_directories(dir);
        // An archive left by another corpus, for instance after kCorpusBytes changes, fails the
        // size or CRC check and is repacked here.
        member = cachedMember();
        if (member) return;
        if (!haveCommand("jlha")) {
            problem = "jlha not installed (Debian jlha-utils): no independent -lh5- archive";
            return;
        }
        // The corpus file jlha reads is deleted only after a successful pack; on failure it stays
        // in dir.
        std::ofstream(dir / "corpus.bin", std::ios::binary) << corpus;
        // An existing archive that failed the checks is removed first, so jlha writes a new one
        // instead of working on the old file.
        fs::remove(archivePath);
        std::fprintf(stderr, "packing the corpus with jlha (cached in %s)...\n", dir.c_str());
        const std::string command =
            "cd '" + dir.string() + "' && jlha c2o5q corpus.lzh corpus.bin >/dev/null";
        // A nonzero shell status leaves member empty and sets problem, so every benchmark that
        // uses the fixture skips.
        if (std::system(command.c_str()) != 0) {
            problem = "jlha failed";
            return;
        }
        fs::remove(dir / "corpus.bin");
        member = cachedMember();
        // The new archive still has to pass the method, size and CRC checks before it is used.
        if (!member) problem = "jlha made no -lh5- member of the corpus";
    }

    std::optional<LhaMember> cachedMember() const {
        if (!fs::exists(archivePath)) return std::nullopt;
        // ReadFirstLhaMember returns an empty optional when it cannot read a member, and that
        // rejects the archive the same way a mismatch does.
        auto m = ReadFirstLhaMember(ReadFile(archivePath));
        if (!m || m->method != "-lh5-" || m->originalSize != corpus.size() ||
            m->crc16 != LhaCrc16(corpus))
            return std::nullopt;
        return m;
    }
};

// A function-local static, so corpus generation and packing run once per process, on first use and
// outside every timed loop.
TFixture& fixture() {
    static TFixture f;
    return f;
}

// Best single-run throughput of each contender, for the closing summary.
double gOursBest = 0;
double gLhasaBest = 0;
// Each best value stays 0 while its benchmark is skipped or not selected, and main prints a ratio
// only from values above 0.
double gCoreBest = 0;

// Bytes are divided by kMiB, then by seconds: a corpus of 50 kMiB decoded in 0.25 s gives 200.
double mibPerSecond(std::size_t bytes, Clock::duration d) {
    return double(bytes) / kMiB / std::chrono::duration<double>(d).count();
}

void BM_DecodeLH5(benchmark::State& state) {
    TFixture& f = fixture();
    // Returning the void result of SkipWithError ends the benchmark before its loop runs.
    if (!f.member) return state.SkipWithError(f.problem.c_str());
    // An untimed check that the decoded bytes equal the corpus, so a decoder that gives wrong
    // output reports no throughput.
    if (DecodeLH5(f.member->packed, f.corpus.size()) != f.corpus)
        return state.SkipWithError("decoded bytes differ from the corpus");
    for (auto _ : state) {
        // A clock kept beside the library's own timing gives the best single run for the summary;
        // the timed span includes allocating the 50 MiB result string.
        const auto start = Clock::now();
        std::string out = DecodeLH5(f.member->packed, f.corpus.size());
        benchmark::DoNotOptimize(out.data());
        gOursBest = std::max(gOursBest, mibPerSecond(f.corpus.size(), Clock::now() - start));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.corpus.size()));
}
// MinTime(2.0) keeps iterations going for at least two seconds.
BENCHMARK(BM_DecodeLH5)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The decoder alone, reused, into a sink that drops the chunks: no allocation and
// no first-touch page faults of a fresh 50 MiB result, as for lhasa's /dev/null.
class TViewInput : public TLh5Input {
  public:
    // Only a view is kept. The packed string lives in the static fixture, so it outlives every
    // input.
    explicit TViewInput(std::string_view data) : data_(data) {}
    std::size_t nextChunk(const std::uint8_t*& data) override {
        data = reinterpret_cast<const std::uint8_t*>(data_.data());
        // The whole view is handed over in one chunk and then emptied, so the next call returns
        // size 0.
        return std::exchange(data_, {}).size();
    }

  private:
    std::string_view data_;
};

class TDropOutput : public TLh5Output {
  public:
    // The last-chunk flag is ignored; only the byte count is kept, for the size check.
    void write(const std::uint8_t* data, std::size_t size, bool) override {
        benchmark::DoNotOptimize(data);
        bytes += size;
    }
    std::size_t bytes = 0;
};

void BM_Lh5DecoderToSink(benchmark::State& state) {
    TFixture& f = fixture();
    if (!f.member) return state.SkipWithError(f.problem.c_str());
    // The decoder is made once and reused, but input and output are made fresh each iteration
    // because the input is empty after one call.
    TLh5Decoder decoder;
    for (auto _ : state) {
        const auto start = Clock::now();
        TViewInput input(f.member->packed);
        TDropOutput output;
        decoder.decode(input, std::int64_t(f.corpus.size()), output);
        // Only the count is checked here; the content check is the one in BM_DecodeLH5.
        if (output.bytes != f.corpus.size()) return state.SkipWithError("wrong size");
        gCoreBest = std::max(gCoreBest, mibPerSecond(f.corpus.size(), Clock::now() - start));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.corpus.size()));
}
BENCHMARK(BM_Lh5DecoderToSink)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same stream as an "LH5" block through ExpandString: streams, 8 KiB buffers,
// yields and the checksum.
void BM_ExpandStringLH5(benchmark::State& state) {
    TFixture& f = fixture();
    if (!f.member) return state.SkipWithError(f.problem.c_str());
    TBlockHeader h;
    h.methodId = "LH5";
    // expandedSize is 32-bit; the 50 MiB corpus fits in it.
    h.expandedSize = std::int32_t(f.corpus.size());
    // The checksum is computed over the corpus, so the check inside ExpandString passes only when
    // the block expands to the corpus.
    h.checksum = AddByteSum(0, f.corpus);
    const std::string block = h.EncodeTo() + f.member->packed;
    for (auto _ : state) {
        std::string out = ExpandString(block);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.corpus.size()));
}
BENCHMARK(BM_ExpandStringLH5)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Per-call cost on small blocks, the usual case for the index readers: a 24-byte
// vector and the first 4 KiB of the text vector.
void BM_ExpandStringSmallLH5(benchmark::State& state) {
    // The path is found from this source file's location through __FILE__, so the vectors must be
    // at that path of the source tree when the benchmark runs.
    const fs::path data = fs::path(__FILE__).parent_path() / ".." / "tests" / "data" / "lh5";
    const std::string packed = ReadFile(data / (state.range(0) == 0 ? "few.lh5" : "text.lh5"));
    // An empty read is taken to mean the vectors are absent.
    if (packed.empty()) return state.SkipWithError("test vectors not found");
    // Argument 0 selects few.lh5 with 24 expanded bytes; argument 1 selects text.lh5 with 4096.
    const std::size_t size = state.range(0) == 0 ? 24 : 4096;
    // The expected bytes come from DecodeLH5, and the header checksum is built over them.
    const std::string expected = DecodeLH5(packed, size);
    TBlockHeader h;
    h.methodId = "LH5";
    h.expandedSize = std::int32_t(size);
    h.checksum = AddByteSum(0, expected);
    const std::string block = h.EncodeTo() + packed;
    for (auto _ : state) {
        std::string out = ExpandString(block);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(expected.size()));
}
BENCHMARK(BM_ExpandStringSmallLH5)->Arg(0)->Arg(1);

void BM_LhasaPrintToDevNull(benchmark::State& state) {
    TFixture& f = fixture();
    if (!f.member) return state.SkipWithError(f.problem.c_str());
    if (!haveCommand("lhasa"))
        return state.SkipWithError("lhasa not installed: no peer to compare with");
    // The archive path is single-quoted for the shell, and the output is sent to /dev/null, so the
    // time covers the whole process.
    const std::string command = "lhasa pq '" + f.archivePath.string() + "' >/dev/null";
    for (auto _ : state) {
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) return state.SkipWithError("lhasa failed");
        const auto elapsed = Clock::now() - start;
        // With UseManualTime the library reports this measured span as the iteration time, not its
        // own.
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        gLhasaBest = std::max(gLhasaBest, mibPerSecond(f.corpus.size(), elapsed));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.corpus.size()));
}
// A fixed five iterations, since each one starts a process and reads the whole archive.
BENCHMARK(BM_LhasaPrintToDevNull)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

// A custom main in place of BENCHMARK_MAIN, so that the summary can print after every benchmark
// has run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The side-by-side line needs both the in-process decode and lhasa; the sink line is also left
    // out when its benchmark did not run.
    if (gOursBest > 0 && gLhasaBest > 0) {
        std::printf(
            "-lh5- decoding, best run: DecodeLH5 %.1f MiB/s, lhasa %.1f MiB/s, "
            "ratio ours/lhasa %.2f\n",
            gOursBest, gLhasaBest, gOursBest / gLhasaBest);
        if (gCoreBest > 0)
            std::printf("decoder into a dropping sink %.1f MiB/s, ratio to lhasa %.2f\n", gCoreBest,
                        gCoreBest / gLhasaBest);
    } else {
        std::printf("-lh5- decoding: no side-by-side figure (a contender was skipped)\n");
    }
    return 0;
}
