// A search by several threads gives exactly the result of one thread searching
// the indexes one after the other: the same hits in the same order, cut at the
// same place, the same candidate total and the same problem lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "../support/CapturedSearch.h"
#include "../support/DamagedCatalogue.h"
#include "../support/TempDir.h"
#include "catalogue/SyntheticCatalogue.h"
#include "query/IndexCache.h"
#include "query/TIndexerFinder.h"

namespace fs = std::filesystem;

namespace {

struct TRun {
    std::vector<std::string> lines;
    std::int64_t candidateTotal = 0;
    bool stopped = false;
    std::size_t indexesWithHits = 0;
    std::vector<std::string> problems;

    bool operator==(const TRun&) const = default;
};

TRun SearchWith(TSearchOptions options, const std::string& query, std::size_t threads) {
    options.threads = threads;
    TCapturedSearch captured = SearchCapturingProblems(options, query);
    const TSearchResult& result = captured.result;
    TRun run;
    run.problems = std::move(captured.problems);
    run.lines = result.hits.Lines();
    run.candidateTotal = result.candidateTotal;
    run.stopped = result.stopped;
    run.indexesWithHits = result.indexes->Count();
    return run;
}

class ParallelSearch : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TTempDir("parallel");
        const fs::path root = dir_->Path();
        WriteSyntheticCatalogue(root, {.indexes = 48, .documents = 60, .seed = 11});
        // An index that cannot be opened takes no number; one that fails inside
        // keeps its hits so far; an empty directory and a stray file are listed.
        DamageSyntheticCatalogue(root, {.unreadableLetterTable = 7,
                                        .cutDocumentList = 30,
                                        .emptyDirectoryAfter = 20,
                                        .strayFileAfter = 40});
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    static TSearchOptions Options() {
        TSearchOptions options;
        options.indexRoot = dir_->Path().string() + "/";
        options.caseSensitive = false;
        options.prefixMatch = true;
        return options;
    }

    static TTempDir* dir_;
};

TTempDir* ParallelSearch::dir_ = nullptr;

TEST_F(ParallelSearch, SameResultAsOneThreadForEveryLimitAndQuery) {
    const char* const queries[] = {"ka",
                                   "ve",
                                   "ma ve",
                                   "ka OR lo",
                                   "ka NOT ve",
                                   "zzzzq",
                                   "[EXTENSION doc] ra",
                                   "[FILE SIZE>1MB] ta"};
    const std::int64_t limits[] = {-1, 0, 1, 5, 37, 200, std::numeric_limits<std::int64_t>::max()};
    std::size_t withHits = 0;
    for (const char* query : queries) {
        for (const std::int64_t limit : limits) {
            TSearchOptions options = Options();
            options.hitLimit = limit;
            const TRun alone = SearchWith(options, query, 1);
            EXPECT_EQ(SearchWith(options, query, 0), alone) << query << " / " << limit;
            EXPECT_EQ(SearchWith(options, query, 3), alone) << query << " / " << limit;
            // Threads that hand over every few hits and stop at a handful held.
            options.parallelHeldHits = 5;
            EXPECT_EQ(SearchWith(options, query, 3), alone) << query << " / " << limit;
            withHits += alone.lines.empty() ? 0 : 1;
        }
    }
    EXPECT_GT(withHits, 20u);  // the queries find something
}

TEST_F(ParallelSearch, SameResultForChosenIndexesAndSubstrings) {
    TSearchOptions options = Options();
    for (std::uint32_t i = 1; i <= 48; i += 3) options.onlyIndexes.push_back(SyntheticIndexName(i));
    options.onlyIndexes.push_back("no-such-index");
    options.onlyIndexes.push_back(SyntheticIndexName(7));
    EXPECT_EQ(SearchWith(options, "ka OR ve", 0), SearchWith(options, "ka OR ve", 1));

    options = Options();
    options.totalSearch = true;
    options.hitLimit = 300;
    const TRun alone = SearchWith(options, "an", 1);
    EXPECT_FALSE(alone.lines.empty());
    EXPECT_FALSE(alone.problems.empty());
    EXPECT_EQ(SearchWith(options, "an", 0), alone);
}

// Threads that take the index cache's directories a run at a time (here runs
// of seven) find what one thread reading every index afresh finds, for all
// indexes and for every third one, while the cache fills and once it holds them.
TEST(ParallelCachedSearch, SameResultAsOneThreadWithoutTheCache) {
    TTempDir dir("parallel-cached");
    WriteSyntheticCatalogue(dir.Path(), {.indexes = 120, .documents = 12, .seed = 5});
    const auto cache = std::make_shared<TIndexCache>(std::int64_t{64} << 20);
    for (const bool chosen : {false, true}) {
        TSearchOptions options;
        options.indexRoot = dir.Path().string() + "/";
        options.caseSensitive = false;
        options.prefixMatch = true;
        options.hitLimit = std::numeric_limits<std::int64_t>::max();  // every index is needed
        if (chosen) {
            for (std::uint32_t i = 1; i <= 120; i += 3)
                options.onlyIndexes.push_back(SyntheticIndexName(i));
        }
        for (const char* query : {"ka OR ve", "ma ve"}) {
            const TRun alone = SearchWith(options, query, 1);
            EXPECT_FALSE(alone.lines.empty()) << query;
            TSearchOptions cached = options;
            cached.indexCache = cache;
            for (int round = 0; round < 2; ++round)
                EXPECT_EQ(SearchWith(cached, query, 2), alone) << query << " / " << round;
        }
    }
    EXPECT_GT(cache->Counts().found, 0);
}

}  // namespace
