// Scans of small trees, then searches through the engine as the gateway runs them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "catalogue/Scan.h"
#include "catalogue/ScanContentRank.h"
#include "indexfiles/IndexInfo.h"
#include "indexfiles/TContentIndexer.h"
#include "query/HitList.h"
#include "query/TIndexerFinder.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// Records warnings and counts Progress calls. Interrupted turns true once the count exceeds
// interruptAfter: with 3, from the fourth call on. The default of -1 never interrupts.
class TTestObserver : public TScanObserver {
  public:
    void Warning(std::string_view message) override { warnings.emplace_back(message); }
    void Progress(const TScanTotals&, std::string_view directory) override {
        ++progressCalls;
        // Every progress report must name the directory being scanned.
        EXPECT_FALSE(directory.empty());
    }
    bool Interrupted() override { return interruptAfter >= 0 && progressCalls > interruptAfter; }

    Strings warnings;
    int progressCalls = 0;
    int interruptAfter = -1;
};

// One search hit reduced to comparable values: the size as decimal text and the date as the engine
// formats it.
struct THit {
    std::string path;
    int rank;
    std::string date;
    std::string size;
    int document;  // from 0
};

// A search as the gateway runs it at its default level: whole words and
// prefixes, ASCII case ignored.
std::vector<THit> Search(const fs::path& indexRoot, const std::string& query) {
    // A trailing slash is appended to the index root before it is handed to the finder.
    TSearchOptions options;
    options.indexRoot = indexRoot.string() + "/";
    options.caseSensitive = false;
    options.prefixMatch = true;
    const TSearchResult found = TIndexerFinder(options).Search(query);
    std::vector<THit> out;
    // Copies the hits in the order the engine returns them.
    for (std::size_t i = 0; i < found.hits.Count(); ++i) {
        const TSearchHit& hit = found.hits[i];
        out.push_back({hit.path, hit.rank, HitDateText(hit), std::to_string(hit.size),
                       static_cast<int>(hit.document)});
    }
    return out;
}

// Reads back the stored extract of a document, by its number from 0, from IDX_CON.IDX in the index
// directory.
std::string Extract(const fs::path& indexDir, int document) {
    TContentIndexer reader;
    reader.Open((indexDir / "IDX_CON.IDX").string());
    return reader.GetContent(document);
}

// Builds a tree with multi-byte names, a chain of twelve nested directories, a symlink to its own
// parent, an empty file, a name that is not UTF-8, a file starting with a binary header, and an
// HTML page with a head, a script and tag attributes.
void MakeTree(const fs::path& src) {
    fs::create_directories(src / "Projects" / "na\xC3\xAFve caf\xC3\xA9");
    WriteFile(src / "Projects" / "Annual Report 2020.TXT",
              "Budget overview for the fiscal year.\nThe budget grew; budget cuts were avoided.\n");
    WriteFile(
        src / "Projects" / "na\xC3\xAFve caf\xC3\xA9" / "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65.md",
        "Recette: cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65, sucre et vanille.");
    fs::path deep = src / "deep";
    for (int level = 1; level <= 12; ++level) deep /= "l" + std::to_string(level);
    fs::create_directories(deep);
    WriteFile(deep / "bottom file.txt", "deepest secret");
    // This symlink must be counted as special and must be neither followed nor catalogued; the
    // "loop" query finds nothing.
    fs::create_directory_symlink("..", src / "deep" / "loop");
    WriteFile(src / "empty.txt", "");
    WriteFile(src / "r\xE9sum\xE9 latin1.txt", "");  // a name that is not UTF-8
    // The explicit length of 18 keeps the embedded NUL bytes; without it the string would end at
    // the first NUL.
    WriteFile(src / "program.bin", std::string("\x7F"
                                               "ELF\0\0 payloadword",
                                               18));
    fs::create_directories(src / "site");
    WriteFile(src / "site" / "Index.html",
              "<!DOCTYPE html><html><head><title>Welcome page</title>"
              "<script>var hiddenvar = 1;</script></head>"
              "<body><h1 class=\"headline\">Gateway &amp; Friends</h1><p>Visit our garden.</p>"
              "</body></html>");
}

TScanOptions Options(const fs::path& src, const fs::path& indexDir) {
    TScanOptions options;
    options.sourceDir = src.string();
    options.indexDir = indexDir.string();
    return options;
}

Strings Paths(const std::vector<THit>& hits) {
    Strings paths;
    for (const THit& h : hits) paths.push_back(h.path);
    return paths;
}

}  // namespace

TEST(Scan, FindsWhatAUserWouldExpect) {
    TTempDir tmp("scan");
    const fs::path src = tmp.Path() / "src";
    MakeTree(src);
    // A root user can read a file with no permissions, so the locked file is created only
    // otherwise, and the expected counts then differ by one.
    const bool rootUser = ::geteuid() == 0;
    if (!rootUser) {
        WriteFile(src / "locked.txt", "locked words");
        fs::permissions(src / "locked.txt", fs::perms::none);
    }
    const fs::path indexRoot = tmp.Path() / "indexes";
    const fs::path indexDir = indexRoot / "disk";
    const std::string root = fs::canonical(src).string();

    TTestObserver observer;
    const TScanTotals totals = ScanDirectory(Options(src, indexDir), observer);
    // 17 directories: src, Projects, the accented directory, deep, l1 to l12, and site
    // (1+1+1+1+12+1).
    EXPECT_EQ(totals.directories, 17u);
    EXPECT_EQ(totals.files, rootUser ? 7u : 8u);
    EXPECT_EQ(totals.contentFiles, 4u);
    EXPECT_EQ(totals.special, 1u);
    EXPECT_EQ(totals.unreadable, rootUser ? 0u : 1u);
    if (!rootUser) {
        EXPECT_EQ(observer.warnings,
                  Strings{"cannot read " + root + "/locked.txt: Permission denied"});
        // The unreadable file is still catalogued by its name.
        EXPECT_EQ(Paths(Search(indexRoot, "locked")), Strings{root + "/locked.txt"});
    } else {
        EXPECT_TRUE(observer.warnings.empty());
    }

    // Each query with the paths it must find, and the rank to check when exactly one hit comes
    // back. Words that occur only in a binary file, a symlink name, a tag attribute, a script or a
    // tag name must find nothing.
    const struct {
        std::string query;
        Strings paths;
        int rank;
    } cases[] = {
        {"annual", {root + "/Projects/Annual Report 2020.TXT"}, RankFileName},
        {"report 2020", {root + "/Projects/Annual Report 2020.TXT"}, RankFileName},
        {"Annual Report 2020.TXT", {root + "/Projects/Annual Report 2020.TXT"}, RankFileName},
        {"BUDGET", {root + "/Projects/Annual Report 2020.TXT"}, ContentRank(0, 3)},
        {"fiscal year",
         {root + "/Projects/Annual Report 2020.TXT"},
         (ContentRank(4, 1) + ContentRank(5, 1)) / 4 - 2},
        {"caf\xC3\xA9", {root + "/Projects/na\xC3\xAFve caf\xC3\xA9"}, RankDirectory},
        // The name wins over the same word in the content.
        {"br\xC3\xBBl\xC3\xA9\x65",
         {root + "/Projects/na\xC3\xAFve caf\xC3\xA9/Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65.md"},
         RankFileName},
        {"vanille",
         {root + "/Projects/na\xC3\xAFve caf\xC3\xA9/Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65.md"},
         ContentRank(5, 1)},
        {"secret",
         {root + "/deep/l1/l2/l3/l4/l5/l6/l7/l8/l9/l10/l11/l12/bottom file.txt"},
         ContentRank(1, 1)},
        {"empty", {root + "/empty.txt"}, RankFileName},
        {"R\xE9sum\xE9", {root + "/r\xE9sum\xE9 latin1.txt"}, RankFileName},
        {"program", {root + "/program.bin"}, RankFileName},
        {"payloadword", {}, 0},
        {"loop", {}, 0},
        {"gateway friends",
         {root + "/site/Index.html"},
         (ContentRank(2, 1) + ContentRank(3, 1)) / 4 - 2},
        {"welcome", {root + "/site/Index.html"}, ContentRank(0, 1)},
        {"headline", {}, 0},
        {"hiddenvar", {}, 0},
        {"script", {}, 0},
        {"src", {root}, RankDirectory},
    };
    // A rank is compared only for single-hit queries; the expected paths are compared for every
    // query.
    for (const auto& c : cases) {
        const std::vector<THit> hits = Search(indexRoot, c.query);
        EXPECT_EQ(Paths(hits), c.paths) << c.query;
        if (hits.size() == 1) {
            EXPECT_EQ(hits[0].rank, c.rank) << c.query;
        }
    }

    const std::vector<THit> report = Search(indexRoot, "budget");
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(Extract(indexDir, report[0].document),
              "Budget overview for the fiscal year.\nThe budget grew; budget cuts were avoided.\n");
    // 80 is the byte length of the report text: 37 for the first line and 43 for the second,
    // newlines included.
    EXPECT_EQ(report[0].size, "80");
    const std::vector<THit> page = Search(indexRoot, "garden");
    ASSERT_EQ(page.size(), 1u);
    // The stored extract of the page drops the doctype and the head, keeping the body behind a
    // leading "<html>".
    EXPECT_EQ(Extract(indexDir, page[0].document),
              "<html><body><h1 class=\"headline\">Gateway &amp; Friends</h1><p>Visit our "
              "garden.</p></body></html>");
    const std::vector<THit> empty = Search(indexRoot, "empty");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(Extract(indexDir, empty[0].document), "");
    EXPECT_EQ(empty[0].size, "0");

    TIndexInfo info;
    ReadIndexInfo((indexDir / "INDEX.IDX").string(), info);
    // With no index name given, the last component of the source directory is used.
    EXPECT_EQ(info.IndexName, "src");
    EXPECT_EQ(info.RootDir, root);
    EXPECT_EQ(info.MediumType, "Directory");
    // The directories and files scanned are counted together, and TotalFilesCount is one more than
    // that.
    EXPECT_EQ(info.FilesCount, static_cast<int>(totals.directories + totals.files));
    EXPECT_EQ(info.TotalFilesCount, info.FilesCount + 1);
    EXPECT_EQ(info.MinWordLen, 3);
    EXPECT_EQ(info.MaxWordLen, 24);
    EXPECT_EQ(info.MaxWordsCount, 2000);
    EXPECT_EQ(info.IndexedFileSize, 1);  // KiB, rounded up
    EXPECT_GT(info.VolumeSize, 0);
    EXPECT_GT(info.CreateDate, 0);
    EXPECT_TRUE(info.Extensions.starts_with("adoc;"));
    // The index root ends with only "disk" in it, so no temporary directory is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(indexRoot), fs::directory_iterator()), 1);
}

// Scans twice into the same index: first by names alone with an overlong name and a label
// containing a line end, then with content and narrow word lengths.
TEST(Scan, NamesOnlyOptionsAndWordLengths) {
    TTempDir tmp("scan");
    const fs::path src = tmp.Path() / "Photo Archive";
    MakeTree(src);
    const fs::path indexRoot = tmp.Path() / "indexes";
    TScanOptions options = Options(src, indexRoot / "names");
    options.content = false;
    options.indexName = "Holiday pictures from the summer of 2019, all of them";
    options.mediumLabel = "Label\nwith a line end";
    TTestObserver observer;
    const TScanTotals totals = ScanDirectory(options, observer);
    EXPECT_EQ(totals.contentFiles, 0u);
    EXPECT_TRUE(Search(indexRoot, "budget").empty());
    EXPECT_EQ(Search(indexRoot, "annual").size(), 1u);
    TIndexInfo info;
    ReadIndexInfo((indexRoot / "names" / "INDEX.IDX").string(), info);
    // The given name is kept to its first 32 bytes.
    EXPECT_EQ(info.IndexName, "Holiday pictures from the summer");
    // The line end in the label is stored as '?'.
    EXPECT_EQ(info.MediumLabel, "Label?with a line end");
    EXPECT_EQ(info.Extensions, "");
    EXPECT_EQ(info.IndexedFileSize, 0);

    // The second scan replaces the index, now reading content with words of 6 to 7 bytes and no
    // extract.
    options = Options(src, indexRoot / "names");
    options.minWordBytes = 6;
    options.maxWordBytes = 7;
    options.extractBytes = 0;
    ScanDirectory(options, observer);
    EXPECT_TRUE(Search(indexRoot, "cuts").empty());      // too short
    EXPECT_EQ(Search(indexRoot, "overvie").size(), 1u);  // "overview" cut to 7
    EXPECT_EQ(Search(indexRoot, "annual").size(), 1u);   // names keep every word
    const std::vector<THit> hits = Search(indexRoot, "budget");
    ASSERT_EQ(hits.size(), 1u);
    // extractBytes of 0 leaves the stored extract empty, while the content words were still
    // indexed.
    EXPECT_EQ(Extract(indexRoot / "names", hits[0].document), "");
    // The source directory name is two words, and a two-word query finds the root itself.
    EXPECT_EQ(Paths(Search(indexRoot, "photo archive")), Strings{fs::canonical(src).string()});
}

TEST(Scan, ClampsSizesAndDates) {
    TTempDir tmp("scan");
    const fs::path src = tmp.Path() / "src";
    fs::create_directories(src);
    const int fd = ::open((src / "huge.log").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // 3 << 30 is 3221225472 bytes. This is above the 2147483647 that a hit can show, so the size
    // is clamped and counted in clampedSizes.
    ASSERT_EQ(::ftruncate(fd, std::int64_t{3} << 30), 0);  // sparse
    ::close(fd);
    WriteFile(src / "future.txt", "from the future");
    const timespec old[2] = {{0, 0}, {170000000, 0}};      // 1975
    const timespec future[2] = {{0, 0}, {5700000000, 0}};  // 2150
    ASSERT_EQ(::utimensat(AT_FDCWD, (src / "huge.log").c_str(), old, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, (src / "future.txt").c_str(), future, 0), 0);

    TTestObserver observer;
    const TScanTotals totals = ScanDirectory(Options(src, tmp.Path() / "i" / "x"), observer);
    EXPECT_EQ(totals.clampedSizes, 1u);
    EXPECT_EQ(totals.contentFiles, 1u);  // the large file by name only
    const std::vector<THit> huge = Search(tmp.Path() / "i", "huge");
    ASSERT_EQ(huge.size(), 1u);
    EXPECT_EQ(huge[0].size, "2147483647");
    // Both file times lie outside the range the index stores, so each is expected at a fixed end
    // of that range.
    EXPECT_EQ(huge[0].date, "01.01.1980");
    const std::vector<THit> later = Search(tmp.Path() / "i", "future.txt");
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].date, "31.12.2107 23:59:58");
}

// The index on disk must stay byte for byte the same after an interrupted scan or one whose source
// is missing, and a later full scan must still replace it.
TEST(Scan, InterruptedOrFailedScanLeavesThePreviousIndex) {
    TTempDir tmp("scan");
    const fs::path src = tmp.Path() / "src";
    MakeTree(src);
    const fs::path indexRoot = tmp.Path() / "indexes";
    const fs::path indexDir = indexRoot / "disk";
    TTestObserver observer;
    ScanDirectory(Options(src, indexDir), observer);
    // DOC_FAN.IDX of the completed scan serves as the reference for the following failures.
    const std::string before = ReadFile(indexDir / "DOC_FAN.IDX");

    WriteFile(src / "newcomer.txt", "fresh");
    TTestObserver interrupting;
    interrupting.interruptAfter = 3;
    // With interruptAfter set to 3, the fourth Progress call interrupts the scan and ScanDirectory
    // throws EScanInterrupted.
    EXPECT_THROW(ScanDirectory(Options(src, indexDir), interrupting), EScanInterrupted);
    EXPECT_EQ(ReadFile(indexDir / "DOC_FAN.IDX"), before);
    EXPECT_TRUE(Search(indexRoot, "newcomer").empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(indexRoot), fs::directory_iterator()), 1);

    // A missing source directory throws system_error.
    EXPECT_THROW(ScanDirectory(Options(tmp.Path() / "missing", indexDir), observer),
                 std::system_error);
    EXPECT_EQ(ReadFile(indexDir / "DOC_FAN.IDX"), before);

    // A scan that completes takes in the file added since, and again leaves only "disk" in the
    // root.
    ScanDirectory(Options(src, indexDir), observer);
    EXPECT_EQ(Search(indexRoot, "newcomer").size(), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(indexRoot), fs::directory_iterator()), 1);
}

// The index is written inside the scanned tree. The second scan sees the first scan's index there,
// yet neither the index directory nor its files are found, while the "indexes" directory above
// them is.
TEST(Scan, AnIndexInsideTheTreeIsNotCatalogued) {
    TTempDir tmp("scan");
    const fs::path src = tmp.Path();
    WriteFile(src / "data.txt", "some data");
    TTestObserver observer;
    ScanDirectory(Options(src, src / "indexes" / "self"), observer);
    ScanDirectory(Options(src, src / "indexes" / "self"), observer);
    EXPECT_TRUE(Search(src / "indexes", "self").empty());
    EXPECT_TRUE(Search(src / "indexes", "IDX").empty());
    EXPECT_EQ(Search(src / "indexes", "indexes").size(), 1u);
}

// Vertical bars in names are stored as '?'. A leftover of a killed scan of the same index is
// removed and reported in one warning.
TEST(Scan, BarsInNamesAndLeftoversOfKilledScans) {
    TTempDir tmp("scan");
    const fs::path src = tmp.Path() / "src";
    fs::create_directories(src / "a|b");
    WriteFile(src / "a|b" / "invoice|99|4242| q3.txt", "text");
    const fs::path indexRoot = tmp.Path() / "indexes";
    fs::create_directories(indexRoot / ".names.scan-x1Y2z3" / "sub");  // a killed scan's
    TTestObserver observer;
    TScanOptions options = Options(src, indexRoot / "names");
    const TScanTotals totals = ScanDirectory(options, observer);

    // replacedNames counts names, not bars: the directory "a|b" and the file with three bars make
    // 2.
    EXPECT_EQ(totals.replacedNames, 2u);
    const std::string root = fs::canonical(src).string();
    EXPECT_EQ(Paths(Search(indexRoot, "invoice")), Strings{root + "/a?b/invoice?99?4242? q3.txt"});
    EXPECT_EQ(observer.warnings,
              Strings{"removed 1 temporary directory left by earlier scans of this index that "
                      "did not finish"});
    EXPECT_FALSE(fs::exists(indexRoot / ".names.scan-x1Y2z3"));
}
