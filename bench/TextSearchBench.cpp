// Forward searches over keyword-list-like text: records of a word and a
// 6-digit number between control bytes, the searched keyword either in the
// last record but one or nowhere. memmem is the yardstick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "text/FastFind.h"
#include "text/Number6.h"
#include "text/TextFind.h"

namespace {

// The keyword keeps its \1 and \2 bytes, so a hit is only a record whose whole word is
// "catalogues". A near-miss such as "cataloguest" does not match, because the \2 never follows the
// "s".
constexpr std::string_view kKeyword = "\1catalogues\2";

// A record is \1, the word, \2, the EncodeNumber6 text of `number`, then \3.
std::string keywordRecord(std::string_view word, std::uint32_t number) {
    std::string r = "\1";
    r += word;
    r += '\2';
    r += EncodeNumber6(number);
    r += '\3';
    return r;
}

// `bytes` of records; with `present` the keyword's record sits just before the last one.
std::string makeKeywordList(std::size_t bytes, bool present) {
    static constexpr std::string_view kStems[] = {"cat",  "catalog", "log",   "index", "gate",
                                                  "file", "disk",    "media", "word",  "list"};
    // The seed is fixed, so every benchmark and every run searches the same text.
    std::mt19937 rng(4242);
    std::string text;
    const std::string tail = keywordRecord("zzz", 1);
    const std::string found =
        present ? keywordRecord(kKeyword.substr(1, kKeyword.size() - 2), 7) : std::string();
    // Room is kept for the found and tail records, so random records fill the front and the
    // keyword record, when present, comes just before the tail.
    while (text.size() + found.size() + tail.size() < bytes) {
        // Stems plus random suffixes: many near-misses of "catalogues".
        std::string word(kStems[rng() % std::size(kStems)]);
        for (int n = rng() % 6; n > 0; --n) word += static_cast<char>('a' + rng() % 26);
        // A random word can equal the keyword ("catalog" plus the suffix "ues"). It is skipped so
        // that with `present` false nothing can match.
        if (word == kKeyword.substr(1, kKeyword.size() - 2)) continue;
        text += keywordRecord(word, static_cast<std::uint32_t>(rng()));
    }
    text += found;
    text += tail;
    // The text ends up exactly `bytes` long, so the bytes-processed figure matches the argument.
    text.resize(bytes, '\3');
    return text;
}

// The text is built once, outside the timed loop. Each search returns a 1-based position, or 0
// when nothing is found, and every result is checked.
template <typename Search>
void run(benchmark::State& state, Search search) {
    const std::string text =
        makeKeywordList(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    const bool present = state.range(1) != 0;
    for (auto _ : state) {
        const int pos = search(text);
        benchmark::DoNotOptimize(pos);
        // Because 0 means a miss, a non-zero result must go with `present`, and 0 with its
        // absence.
        if ((pos != 0) != present) state.SkipWithError("wrong result");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

// The table is built once on a small list that has no hit, so the timed loop measures only
// FindFastAgain reusing it with the same last argument.
void BM_FindFastAgain(benchmark::State& state) {
    TSkipTable table;
    FindFast(table, makeKeywordList(64, false), kKeyword, 1);
    run(state, [&](const std::string& text) { return FindFastAgain(table, text, kKeyword, 1); });
}

void BM_FindFastAgainFold(benchmark::State& state) {
    TSkipTable table;
    FindFast(table, makeKeywordList(64, false), kKeyword, -1);
    run(state, [&](const std::string& text) { return FindFastAgain(table, text, kKeyword, -1); });
}

// FindFast runs on every iteration, so the time includes filling the table.
void BM_FindFastWithBuild(benchmark::State& state) {
    TSkipTable table;
    run(state, [&](const std::string& text) { return FindFast(table, text, kKeyword, 1); });
}

void BM_FindText(benchmark::State& state) {
    run(state, [](const std::string& text) { return FindText(text, kKeyword, 1); });
}

void BM_FindTextFold(benchmark::State& state) {
    run(state, [](const std::string& text) { return FindText(text, kKeyword, -1); });
}

void BM_Memmem(benchmark::State& state) {
    run(state, [](const std::string& text) {
        // memmem gives a pointer. It is turned into the same 1-based position as the other
        // searches, with 0 for a miss.
        const void* hit = memmem(text.data(), text.size(), kKeyword.data(), kKeyword.size());
        return hit == nullptr ? 0
                              : static_cast<int>(static_cast<const char*>(hit) - text.data()) + 1;
    });
}

// There are four cases: 4 KiB and 1 MiB, each with the keyword present and absent.
void sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"bytes", "present"});
    for (const int bytes : {4 << 10, 1 << 20}) {
        for (const int present : {1, 0}) b->Args({bytes, present});
    }
}

}  // namespace

BENCHMARK(BM_FindFastAgain)->Apply(sizes);
BENCHMARK(BM_FindFastAgainFold)->Apply(sizes);
BENCHMARK(BM_FindFastWithBuild)->Apply(sizes);
BENCHMARK(BM_FindText)->Apply(sizes);
BENCHMARK(BM_FindTextFold)->Apply(sizes);
BENCHMARK(BM_Memmem)->Apply(sizes);

BENCHMARK_MAIN();
