// The production page builder: the search time limit from the settings, unless
// the caller set a deadline of its own.
#include <gtest/gtest.h>

#include <string>

#include "http/ResultPageBuilder.h"
#include "search/QueryBounds.h"

#include "../search/SearchPageFixtures.h"
#include "../support/TempDir.h"

// Two catalogues each hold one file-name match for "alpha". The template prints only the total and
// the search notice, so the page text is just those two separated by a space.
TEST(SimpleFinderPage, DeadlineFromTheCallerOrTheSettings) {
    TTempDir root("finder-page");
    WriteTestIndex(root.Path() / "index" / "disk1", {{"C:\\alpha.txt", {{"alpha", RankFileName}}}});
    WriteTestIndex(root.Path() / "index" / "disk2", {{"D:\\alpha.txt", {{"alpha", RankFileName}}}});
    std::filesystem::create_directories(root.Path() / "html");
    WriteFile(root.Path() / "html" / "Result.html", "TOTAL_RESULT SEARCH_NOTICE");
    TGatewaySettings settings;
    settings.INDEX_DIR = root.File("index");
    settings.HTML_DIR = root.File("html");
    settings.MAX_LISTED_COUNT = 1000;
    settings.DISPLAY_COUNT = 20;
    TSearchForm form;
    form.querytext = "alpha";
    form.searchfilename = true;

    // An hour's limit and no deadline of the caller's own: both matches are found, and the notice
    // is empty.
    settings.SEARCH_TIME_LIMIT = 3600;
    EXPECT_EQ(BuildSimpleFinderPage(form, settings, {}).Text(), "2 ");
    TSearchControl past;
    // A deadline already a second past overrides the settings. Only one match is listed, and the
    // cut notice follows.
    past.deadline = TSearchControl::Clock::now() - std::chrono::seconds(1);
    EXPECT_EQ(BuildSimpleFinderPage(form, settings, past).Text(), "1 " + SearchCutNotice(0));
}
