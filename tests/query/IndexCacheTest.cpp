// Searches that take index directories from the cache give exactly what searches
// that read them afresh give: over damaged indexes, for every query kind, within
// any budget, and after each kind of change a rescan or an accident makes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../support/CapturedSearch.h"
#include "../support/DamagedCatalogue.h"
#include "../support/TempDir.h"
#include "catalogue/SyntheticCatalogue.h"
#include "indexfiles/IndexInfo.h"
#include "query/IndexCache.h"
#include "query/TIndexerFinder.h"
#include "search/CatalogueChoice.h"
#include "search/ContentExtract.h"

namespace fs = std::filesystem;

namespace {

struct TRun {
    std::vector<std::string> lines;
    std::int64_t candidateTotal = 0;
    std::vector<std::string> problems;
    std::vector<std::string> extracts;  // of each hit, in order

    bool operator==(const TRun&) const = default;
};

struct TMode {
    bool caseSensitive;
    bool prefixMatch;
    bool totalSearch;
};

TRun SearchWith(const fs::path& root, const std::string& query, const TMode& mode,
                std::shared_ptr<TIndexCache> cache) {
    TSearchOptions options;
    options.indexRoot = root.string() + "/";
    options.caseSensitive = mode.caseSensitive;
    options.prefixMatch = mode.prefixMatch;
    options.totalSearch = mode.totalSearch;
    options.threads = 1;
    options.indexCache = std::move(cache);
    TCapturedSearch captured = SearchCapturingProblems(options, query);
    const TSearchResult& result = captured.result;
    TRun run;
    run.problems = std::move(captured.problems);
    run.lines = result.hits.Lines();
    run.candidateTotal = result.candidateTotal;
    THitExtracts extracts(*result.indexes);
    for (std::size_t i = 0; i < result.hits.Count(); ++i)
        run.extracts.push_back(extracts.Fetch(result.hits[i]));
    return run;
}

const char* const kQueries[] = {"ka",        "ve",    "ma ve", "ka OR lo",
                                "ka NOT ve", "zzzzq", "Ka",    "[EXTENSION doc] ra",
                                "an",        "e",     "ve* ka"};
const TMode kModes[] = {
    {true, false, false}, {false, false, false}, {false, true, false}, {false, false, true}};

// Every query in every mode, with the cache (twice: reading, then held) and
// without, gives the same run, extracts included; so do the catalogue fields of the result page,
// which are kept while the cache holds the same directories.
void ExpectSameAsUncached(const fs::path& root, const std::shared_ptr<TIndexCache>& cache,
                          const std::string& when) {
    const std::string indexRoot = root.string() + "/";
    for (const auto& chosen : {std::vector<std::string>{}, {"synth-0003", "synth-0001"}}) {
        const std::string direct = CatalogueChoiceFields(indexRoot, chosen, nullptr);
        for (int pass = 0; pass < 3; ++pass) {
            EXPECT_EQ(CatalogueChoiceFields(indexRoot, chosen, cache.get()), direct)
                << when << ": catalogue fields, " << chosen.size() << " chosen, pass " << pass;
        }
    }
    for (const TMode& mode : kModes) {
        for (const char* query : kQueries) {
            const TRun direct = SearchWith(root, query, mode, nullptr);
            for (int pass = 0; pass < 2; ++pass) {
                EXPECT_EQ(SearchWith(root, query, mode, cache), direct)
                    << when << ": " << query << " case " << mode.caseSensitive << " prefix "
                    << mode.prefixMatch << " total " << mode.totalSearch << " pass " << pass;
            }
        }
    }
}

class IndexCacheSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteSyntheticCatalogue(root_, {.indexes = 8, .documents = 80, .seed = 5});
        WriteSyntheticCatalogue(other_, {.indexes = 9, .documents = 80, .seed = 6});
        // A letter table that cannot be read, a document list cut short, an
        // empty directory and a stray file.
        DamageSyntheticCatalogue(root_, {.unreadableLetterTable = 2,
                                         .cutDocumentList = 6,
                                         .emptyDirectoryAfter = 3,
                                         .strayFileAfter = 4});
        // A letter table whose last number is none: the index is cached, and
        // substring lookups, which load every block, report it as without.
        const fs::path table = Index(5) / "KW_FAN.IDY";
        std::ifstream in(table, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        bytes.replace(bytes.rfind('=') + 1, std::string::npos, "x\r\n");
        std::ofstream(table, std::ios::binary | std::ios::trunc) << bytes;
    }

    fs::path Index(std::uint32_t number) const { return root_ / SyntheticIndexName(number); }
    fs::path Other(std::uint32_t number) const { return other_ / SyntheticIndexName(number); }

    TTempDir tmp_{"index-cache"};
    fs::path root_ = tmp_.Path() / "root";
    fs::path other_ = tmp_.Path() / "other";
};

TEST_F(IndexCacheSearch, SameResultsAsReadingAfreshWithinAnyBudget) {
    for (const std::int64_t budget :
         {std::int64_t{0}, std::int64_t{60000}, std::int64_t{64} << 20}) {
        auto cache = std::make_shared<TIndexCache>(budget);
        ExpectSameAsUncached(root_, cache, "budget " + std::to_string(budget));
        const TIndexCache::TCounts counts = cache->Counts();
        EXPECT_LE(counts.bytes, budget);
        // Once full, the directories kept stay and the rest are not read again
        // (searches go through them in order: each would drop the next one needed).
        SearchWith(root_, "ka", kModes[0], cache);
        EXPECT_EQ(cache->Counts().read, counts.read) << budget;
        EXPECT_EQ(cache->Counts().directories, counts.directories) << budget;
        if (budget > 60000) {
            EXPECT_EQ(counts.directories, 7);  // all but the one with a damaged letter table
            EXPECT_EQ(counts.read, 9);         // and the empty directory
            EXPECT_GT(counts.found, 500);
        }
    }
}

// Rewrites the file in place: the same inode, other bytes.
void Overwrite(const fs::path& file, const fs::path& from) {
    std::ifstream in(from, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

TEST_F(IndexCacheSearch, EveryChangeBetweenSearchesIsSeenByTheNextSearch) {
    auto cache = std::make_shared<TIndexCache>(std::int64_t{64} << 20);
    ExpectSameAsUncached(root_, cache, "before");
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"a rescan renames a new index into place",
         [&] {
             fs::rename(Index(1), tmp_.Path() / "old");
             fs::rename(Other(1), Index(1));
             fs::remove_all(tmp_.Path() / "old");
         }},
        {"every file rewritten in place",
         [&] {
             for (const auto& entry : fs::directory_iterator(Other(3)))
                 Overwrite(Index(3) / entry.path().filename(), entry.path());
         }},
        {"the catalogue's name changed",
         [&] {
             const std::string info = (Index(6) / "INDEX.IDX").string();
             TIndexInfo renamed;
             ReadIndexInfo(info, renamed);
             renamed.IndexName = "Holidays";
             WriteIndexInfo(info, renamed);
         }},
        {"the document, fan and content lists replaced by renamed copies",
         [&] {
             // Searches before found words here: the cache keeps these files open,
             // and the blocks of extracts expanded from the content list.
             EXPECT_GT(cache->Counts().keptFiles, 0);
             for (const char* name : {"DOC_FAN.IDX", "IDX_FAN.IDX", "IDX_CON.IDX"}) {
                 fs::copy_file(Other(8) / name, tmp_.Path() / name);
                 fs::rename(tmp_.Path() / name, Index(8) / name);
             }
         }},
        {"the keyword list cut short", [&] { fs::resize_file(Index(4) / "KW_FAN.IDX", 300); }},
        {"the letter table removed", [&] { fs::remove(Index(5) / "KW_FAN.IDY"); }},
        {"the damaged letter table mended",
         [&] {
             fs::remove(Index(2) / "KW_FAN.IDY");
             fs::copy_file(Other(2) / "KW_FAN.IDY", Index(2) / "KW_FAN.IDY");
         }},
        {"an index removed", [&] { fs::remove_all(Index(7)); }},
        {"an index added", [&] { fs::rename(Other(9), Index(9)); }},
        {"a link to an index added",
         [&] { fs::create_directory_symlink(Other(8), root_ / "synth-0008b"); }},
        {"the link's index moved away", [&] { fs::rename(Other(8), tmp_.Path() / "moved"); }},
        {"the link's index back", [&] { fs::rename(tmp_.Path() / "moved", Other(8)); }},
        {"the root replaced",
         [&] {
             fs::rename(root_, tmp_.Path() / "old-root");
             fs::rename(other_, root_);
         }},
    };
    for (const auto& [name, change] : changes) {
        change();
        ExpectSameAsUncached(root_, cache, name);
    }
}

}  // namespace
