// Bounds on one search: the word cap, the deadline that cuts a search, the flag
// that cancels it, and the log line of a template that cannot be read.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "query/ProblemLog.h"
#include "query/TIndexerFinder.h"
#include "search/QueryBounds.h"
#include "search/TSimpleFinder.h"

#include "../support/TempDir.h"
#include "SearchPageFixtures.h"

namespace {

using namespace std::chrono_literals;

// Problem lines reported while the object lives.
class TProblemLines {
  public:
    // Clears earlier reports, then installs a sink that appends each reported line under mutex_,
    // so the test sees only lines reported while this object lives.
    TProblemLines() {
        ResetProblemReports();
        SetProblemSink([this](const std::string& line) {
            const std::lock_guard lock(mutex_);
            lines_.push_back(line);
        });
    }
    // Installs an empty sink so the lambda capturing this is not left as the sink once the object
    // is gone.
    ~TProblemLines() { SetProblemSink({}); }
    // Returns a copy taken under the lock, so the caller compares a snapshot even if reports keep
    // arriving.
    std::vector<std::string> Lines() {
        const std::lock_guard lock(mutex_);
        return lines_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// A deadline one second before now, so the engine's first check already finds it passed.
TSearchControl PastDeadline() {
    TSearchControl control;
    control.deadline = TSearchControl::Clock::now() - 1s;
    return control;
}

// The flag is true from construction and const behind the pointer, so every check the search makes
// sees it cancelled.
TSearchControl Cancelled() {
    TSearchControl control;
    control.cancelled = std::make_shared<const std::atomic<bool>>(true);
    return control;
}

class SearchBounds : public ::testing::Test {
  protected:
    void SetUp() override {
        SetPageSettings(settings, root.Path());
        // A page reads the total, a space, the notice, a bar, then each hit's long path in
        // brackets, so three hits and no notice give "3 |[...][...][...]".
        WriteFile(root.Path() / "html" / "Result.html",
                  "TOTAL_RESULT SEARCH_NOTICE|BEGIN_FILE[FILE_NAME_LONG]END_FILE");
        // Three indexes with one hit each for "alpha".
        for (const char* disk : {"disk1", "disk2", "disk3"}) {
            WriteTestIndex(root.Path() / "index" / disk,
                           {{std::string("C:\\") + disk + "\\alpha.txt",
                             {{"alpha", RankFileName}, {"beta", RankFileName}}}});
        }
    }

    // The page and the finder's verdict.
    struct TOutcome {
        std::string page;
        bool refused, cut;
    };
    // A fresh finder per call picks up settings changed since the last call; MaxListed of 1000
    // lists every hit these indexes can give.
    TOutcome Search(const std::string& query, const TSearchControl& control = {}) {
        TSimpleFinder finder(settings);
        finder.QueryText = query;
        finder.MaxListed = 1000;
        finder.Control = control;
        const std::string page = finder.BuildResultPage().Text();
        return {page, finder.Refused, finder.Cut};
    }

    TTempDir root{"bounds"};
    TGatewaySettings settings;
};

}  // namespace

TEST(QueryWords, CountedAsTheQueryLanguageCutsThem) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"", 0},
        {"alpha", 1},
        {"alpha OR beta NOT gamma AND delta + eps - zeta", 6},
        {"a b", 2},  // one-byte words count though they are skipped
        {"readme.txt, x:y", 4},
        {"[EXTENSION txt] [FILE SIZE>10MB] report", 1},
        {"[EXTENSION txt] [EXTENSION doc]", 2},  // the extension names are searched
        {"OR", 1},
    };
    for (const auto& [query, words] : cases) EXPECT_EQ(CountQueryWords(query), words) << query;
}

TEST_F(SearchBounds, WordCapAtAndOver) {
    TProblemLines problems;
    settings.MAX_QUERY_WORDS = 3;
    // Three words against a cap of three is allowed: only a count above the cap is refused.
    const TOutcome at = Search("alpha OR beta OR gamma");
    EXPECT_FALSE(at.refused);
    EXPECT_EQ(at.page, "3 |[C:\\disk1\\alpha.txt][C:\\disk2\\alpha.txt][C:\\disk3\\alpha.txt]");

    // "<delta>" still counts, making four words, so the page keeps a total of 0 and the notice
    // with no rows, and exactly one problem line names both counts.
    const TOutcome over = Search("alpha OR beta OR gamma OR <delta>");
    EXPECT_TRUE(over.refused);
    EXPECT_EQ(over.page, "0 " + TooManyWordsNotice(4, 3) + "|");
    EXPECT_EQ(problems.Lines(),
              (std::vector<std::string>{
                  "Search: Query refused: 4 words, more than MAX_QUERY_WORDS (3)"}));

    // A cap of 0 turns the check off, so the same four-word query runs.
    settings.MAX_QUERY_WORDS = 0;
    EXPECT_FALSE(Search("alpha OR beta OR gamma OR <delta>").refused);
}

// The engine looks at its control after each index (and every few steps inside
// one): a deadline already past lets the first index finish and stops there.
TEST_F(SearchBounds, PastDeadlineGivesTheHitsSoFarMarkedAsCut) {
    const TOutcome cut = Search("alpha", PastDeadline());
    EXPECT_TRUE(cut.cut);
    // Only disk1's hit is listed; SearchCutNotice takes the elapsed whole seconds, 0 here.
    EXPECT_EQ(cut.page, "1 " + SearchCutNotice(0) + "|[C:\\disk1\\alpha.txt]");

    const TOutcome whole = Search("alpha");
    EXPECT_FALSE(whole.cut);
    EXPECT_EQ(whole.page, "3 |[C:\\disk1\\alpha.txt][C:\\disk2\\alpha.txt][C:\\disk3\\alpha.txt]");
}

TEST_F(SearchBounds, NoBroadeningAfterACut) {
    WriteTestIndex(root.Path() / "index" / "disk0",
                   {{"C:\\book.txt", {{"book", RankFileName}}},
                    {"C:\\bookmark.txt", {{"bookmark", RankFileName}}}});
    settings.SEARCH_LEVEL = 0;
    settings.SEARCH_LEVEL_AUTO = 1;
    EXPECT_EQ(Search("book").page, "2 |[C:\\book.txt][C:\\bookmark.txt]");
    // The cut first search keeps its one exact hit, and no prefix search follows even though one
    // hit is under the broadening threshold.
    EXPECT_EQ(Search("book", PastDeadline()).page, "1 " + SearchCutNotice(0) + "|[C:\\book.txt]");
}

TEST_F(SearchBounds, CancelledSearchGivesNoPage) {
    const TOutcome cancelled = Search("alpha", Cancelled());
    // Unlike a cut, a cancelled search yields an empty page rather than the hits so far.
    EXPECT_EQ(cancelled.page, "");
}

TEST_F(SearchBounds, CancelStopsTheEngineBetweenIndexesAndInsideOne) {
    TSearchOptions options;
    options.indexRoot = settings.INDEX_DIR + "/";
    options.control = Cancelled();
    // The flag is set before the search starts, yet the engine still finishes disk1 and keeps its
    // hit before stopping.
    TSearchResult found = TIndexerFinder(options).Search("alpha");
    EXPECT_TRUE(found.stopped);
    ASSERT_EQ(found.hits.Count(), 1u);
    EXPECT_EQ(found.hits[0].path, "C:\\disk1\\alpha.txt");

    // One index of many candidates: stopped inside it, the hits so far kept.
    std::vector<TTestDoc> docs;
    // Two hundred candidates in one index give the engine room to reach an inner check before the
    // index is done.
    for (int i = 0; i < 200; ++i) {
        docs.push_back({"C:\\many\\gamma" + std::to_string(i) + ".txt", {{"gamma", 1}}});
    }
    WriteTestIndex(root.Path() / "index" / "disk0", docs);
    found = TIndexerFinder(options).Search("gamma");
    EXPECT_TRUE(found.stopped);
    EXPECT_GT(found.hits.Count(), 0u);
    // Both bounds together show the stop fell inside disk0, the only index holding gamma, with
    // some of its hits kept.
    EXPECT_LT(found.hits.Count(), 200u);

    options.control = {};
    found = TIndexerFinder(options).Search("gamma");
    EXPECT_FALSE(found.stopped);
    EXPECT_EQ(found.hits.Count(), 200u);
}

TEST_F(SearchBounds, UnreadableTemplateIsReported) {
    TProblemLines problems;
    const std::string path = root.File("html") + "/Result.html";
    std::filesystem::remove(path);
    EXPECT_EQ(Search("alpha").page, "");
    // One line names the path and the system's error text for the missing file.
    EXPECT_EQ(problems.Lines(), (std::vector<std::string>{"Search: Can't read template: " + path +
                                                          " (No such file or directory)"}));
}
