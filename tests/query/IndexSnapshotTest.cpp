// A search reads each index as one snapshot: a rescan that swaps a new index
// directory into place meanwhile never mixes the old index with the new, neither
// in the hits nor in the extracts fetched for them afterwards.

#include <fcntl.h>
#include <stdio.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../support/TempDir.h"
#include "catalogue/CatalogueWriter.h"
#include "indexfiles/DosDateTime.h"
#include "query/HitList.h"
#include "query/IndexCache.h"
#include "query/PreparedQuery.h"
#include "query/ProblemLog.h"
#include "query/TIndexerFinder.h"
#include "search/ContentExtract.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

struct TVersionDoc {
    std::string path;
    std::string keyword;
    std::uint32_t size;
};

// Version A: A-one and A-two, documents 1 and 2. Version B: B-one and B-two,
// documents 2 and 3 (a first document that "word" does not find), other sizes.
// Every extract names its own path.
const std::vector<TVersionDoc> kVersionA = {{"A-one", "word", 111}, {"A-two", "word", 112}};
const std::vector<TVersionDoc> kVersionB = {
    {"B-zero", "other", 220}, {"B-one", "word", 221}, {"B-two", "word", 222}};

void WriteVersion(const fs::path& dir, const std::vector<TVersionDoc>& docs,
                  const std::string& name) {
    TIndexInfo info;
    info.IndexName = name;
    TCatalogueWriter writer(dir, info);
    for (const TVersionDoc& d : docs) {
        const TKeywordOccurrence keyword{d.keyword, 10};
        const std::string extract = "extract of " + d.path;
        writer.AddDocument({d.path, PackDosDateTime(2003, 4, 5, 0, 0, 0), d.size, 'F',
                            std::span(&keyword, 1), extract});
    }
    writer.Finish();
}

// Swaps the two directories in one step, as a rescan puts a new index in place.
void Exchange(const fs::path& a, const fs::path& b) {
    ASSERT_EQ(::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE), 0);
}

struct TRoot {
    TTempDir tmp{"snapshot"};
    fs::path disk = tmp.Path() / "disk";
    fs::path next = tmp.Path() / ".disk.next";  // hidden: never searched

    TRoot() {
        WriteVersion(disk, kVersionA, "Version A");
        WriteVersion(next, kVersionB, "Version B");
    }
    std::string Root() const { return tmp.Path().string() + "/"; }
};

TSearchOptions Options(const std::string& root, std::shared_ptr<TIndexCache> cache = nullptr) {
    TSearchOptions options;
    options.indexRoot = root;
    options.indexCache = std::move(cache);
    options.caseSensitive = false;
    options.prefixMatch = true;
    return options;
}

// Path, size, index name and document number (from 1) of a hit.
std::string Summary(const TSearchHit& hit) {
    return hit.path + " " + std::to_string(hit.size) + " " + hit.source->indexName + " #" +
           std::to_string(hit.document + 1);
}

// The summaries of the hits with their extracts.
Strings Described(const THitList& hits, const THitIndexes& indexes) {
    Strings out;
    THitExtracts extracts(indexes);
    for (std::size_t i = 0; i < hits.Count(); ++i)
        out.push_back(Summary(hits[i]) + " [" + extracts.Fetch(hits[i]) + "]");
    return out;
}

const Strings kDescribedA = {"A-one 111 Version A #1 [extract of A-one]",
                             "A-two 112 Version A #2 [extract of A-two]"};
const Strings kDescribedB = {"B-one 221 Version B #2 [extract of B-one]",
                             "B-two 222 Version B #3 [extract of B-two]"};

}  // namespace

TEST(IndexSnapshot, ASearchReadsTheIndexAsItWasWhenOpened) {
    TRoot root;
    TIndexerFinder finder(Options(root.Root()));
    finder.OpenIndex(root.Root() + "disk/", 3);
    // The rescan's swap lands between opening the index and reading its files.
    Exchange(root.disk, root.next);
    finder.ResetReaders();
    THitList hits;
    finder.SearchIndex(PrepareQuery("word", false), hits);

    Strings paths;
    for (std::size_t i = 0; i < hits.Count(); ++i) paths.push_back(Summary(hits[i]));
    EXPECT_EQ(paths, (Strings{"A-one 111 Version A #1", "A-two 112 Version A #2"}));
}

TEST(IndexSnapshot, ExtractsComeFromTheIndexTheHitsCameFrom) {
    TRoot root;
    // The result outlives the engine.
    const TSearchResult found = TIndexerFinder(Options(root.Root())).Search("word");
    Exchange(root.disk, root.next);
    EXPECT_EQ(Described(found.hits, *found.indexes), kDescribedA);

    // The old index removed after the swap: no extract rather than the new one's.
    fs::remove_all(root.next);
    for (std::size_t i = 0; i < found.hits.Count(); ++i)
        EXPECT_EQ(THitExtracts(*found.indexes).Fetch(found.hits[i]), "") << found.hits[i].path;
}

TEST(IndexSnapshot, DirectoryNamesThatReadAlikeInHitsGiveNoExtract) {
    TTempDir tmp("snapshot");
    WriteVersion(tmp.Path() / "a|b", kVersionA, "Bar");
    WriteVersion(tmp.Path() / "a?b", kVersionB, "Question");
    WriteVersion(tmp.Path() / "c", kVersionB, "Plain");
    const TSearchResult found = TIndexerFinder(Options(tmp.Path().string() + "/")).Search("word");
    ASSERT_EQ(found.hits.Count(), 6u);
    for (std::size_t i = 0; i < found.hits.Count(); ++i) {
        const TSearchHit& hit = found.hits[i];
        const std::string expected = hit.source->dirName == "c" ? "extract of " + hit.path : "";
        EXPECT_EQ(THitExtracts(*found.indexes).Fetch(hit), expected) << hit.path;
    }
}

TEST(IndexSnapshot, FilesComeFromTheDirectoryAsOpenedAndBeyondTheHeldOnesItsIdentityCounts) {
    TTempDir tmp("snapshot");
    std::vector<std::shared_ptr<TIndexSnapshot>> snapshots;
    THitIndexes indexes;
    const std::size_t count = THitIndexes::kMaxHeld + 2;
    for (std::size_t i = 0; i < count; ++i) {
        const fs::path dir = tmp.Path() / ("d" + std::to_string(i));
        fs::create_directory(dir);
        WriteFile(dir / "INDEX.IDX", "old");
        snapshots.push_back(std::make_shared<TIndexSnapshot>(dir.string()));
        indexes.Add(dir.filename(), snapshots.back());
    }
    const fs::path first = tmp.Path() / "d0";
    const fs::path last = tmp.Path() / ("d" + std::to_string(count - 1));
    snapshots.front()->OpenFiles({"INDEX.IDX", "KW_FAN.IDX"});
    EXPECT_TRUE(snapshots.front()->Incomplete());
    for (const fs::path& dir : {first, last}) {
        fs::rename(dir, tmp.Path() / ("." + dir.filename().string()));
        fs::create_directory(dir);
        WriteFile(dir / "INDEX.IDX", "new");
    }
    // Kept at OpenFiles or opened now, either way from the directory as opened.
    for (const std::shared_ptr<const TIndexSnapshot>& snapshot :
         {std::shared_ptr<const TIndexSnapshot>(snapshots.front()), indexes.Find("d0")}) {
        ASSERT_TRUE(snapshot);
        EXPECT_FALSE(snapshot->IsCurrent());
        const TIndexFileOpen info = snapshot->Open("INDEX.IDX");
        ASSERT_TRUE(info.file);
        EXPECT_EQ(info.file->ReadAll(100), "old");
    }
    // Remembered by path and identity only: a directory put in its place is not it.
    snapshots.clear();
    EXPECT_EQ(indexes.Find("d" + std::to_string(count - 1)), nullptr);
    const auto unchanged = indexes.Find("d" + std::to_string(count - 2));
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->Open("INDEX.IDX").file->ReadAll(100), "old");
    EXPECT_EQ(indexes.Find("d" + std::to_string(count)), nullptr);
}

// The same with an index cache, which must notice every swap.
const std::shared_ptr<TIndexCache> kCacheOrNot[] = {nullptr,
                                                    std::make_shared<TIndexCache>(1 << 20)};

TEST(IndexSnapshot, SearchesRacingRepeatedSwapsNeverMixTwoVersions) {
    for (const std::shared_ptr<TIndexCache>& cache : kCacheOrNot) {
        TRoot root;
        std::atomic<bool> stop = false;
        std::thread rescans([&] {
            while (!stop) Exchange(root.disk, root.next);
        });
        for (int i = 0; i < 100; ++i) {
            const TSearchResult found = TIndexerFinder(Options(root.Root(), cache)).Search("word");
            const Strings described = Described(found.hits, *found.indexes);
            if (described != kDescribedA) {
                EXPECT_EQ(described, kDescribedB) << (cache ? "cached" : "direct");
            }
        }
        stop = true;
        rescans.join();
    }
}

// A rescan that removes the old directory right after the swap: a search that
// opened the old one and needs a file it had not opened yet searches the new
// one instead, and says nothing about a missing file.
void searchWhileSwappingAndRemoving(const std::shared_ptr<TIndexCache>& cache) {
    TRoot root;
    std::atomic<bool> stop = false;
    std::thread rescans([&] {
        for (bool b = true; !stop; b = !b) {
            if (!fs::exists(root.next))
                WriteVersion(root.next, b ? kVersionB : kVersionA, b ? "Version B" : "Version A");
            Exchange(root.disk, root.next);
            fs::remove_all(root.next);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::mutex mutex;
    Strings problems;
    ResetProblemReports();
    SetProblemSink([&](const std::string& line) {
        const std::lock_guard lock(mutex);
        problems.push_back(line);
    });
    const Strings a = {"A-one 111 Version A #1", "A-two 112 Version A #2"};
    const Strings b = {"B-one 221 Version B #2", "B-two 222 Version B #3"};
    for (int i = 0; i < 200; ++i) {
        const TSearchResult found = TIndexerFinder(Options(root.Root(), cache)).Search("word");
        Strings summaries;
        for (std::size_t h = 0; h < found.hits.Count(); ++h)
            summaries.push_back(Summary(found.hits[h]));
        if (summaries != a) {
            EXPECT_EQ(summaries, b) << (cache ? "cached" : "direct");
        }
    }
    stop = true;
    rescans.join();
    SetProblemSink(nullptr);
    ResetProblemReports();
    EXPECT_EQ(problems, Strings{});
}

TEST(IndexSnapshot, AnIndexRemovedAfterItsSwapIsSearchedAgainInItsPlace) {
    for (const std::shared_ptr<TIndexCache>& cache : kCacheOrNot) {
        searchWhileSwappingAndRemoving(cache);
    }
}
