// Whole result pages: request fields in, a search over small written catalogues,
// the template filled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/HitPaths.h"
#include "search/PageText.h"
#include "search/SearchLevels.h"
#include "search/TSimpleFinder.h"

#include "../support/TempDir.h"
#include "SearchPageFixtures.h"

namespace {

// Rows list the long path, relevance and extract.
constexpr char kRowsTemplate[] =
    "TOTAL_RESULT:BEGIN_FILE[FILE_NAME_LONG FILE_REL FILE_CONTENT]END_FILE";

// USE_BLANK is on, so file links here carry target="_blank"; each row prints path, relevance and
// extract.
class SimpleFinderPage : public ::testing::Test {
  protected:
    void SetUp() override {
        SetPageSettings(settings, root.Path());
        settings.USE_BLANK = true;
        SetTemplate(kRowsTemplate);
    }

    // Each Page call builds a new finder, so a template written here applies to the next page
    // built.
    void SetTemplate(const std::string& text) {
        WriteFile(root.Path() / "html" / "Result.html", text);
    }

    void WriteIndex(const std::vector<TTestDoc>& docs, const std::string& dir = "disk1") {
        WriteTestIndex(root.Path() / "index" / dir, docs);
    }

    // A fresh finder per call takes the fixture's current switches, so a test can change maxListed
    // or the search flags between calls.
    std::string Page(const std::string& query, const std::string& extensions = "") {
        TSimpleFinder finder(settings);
        finder.QueryText = query;
        finder.ExtensionText = extensions;
        finder.MaxListed = maxListed;
        finder.BoldContent = 1;
        finder.SearchDir = searchDir;
        finder.SearchFileName = searchFileName;
        finder.SearchFileContent = searchFileContent;
        std::string page = finder.BuildResultPage().Text();
        return page;
    }

    TTempDir root{"pages"};
    TGatewaySettings settings;
    std::int32_t maxListed = 1000;
    bool searchDir = true;
    bool searchFileName = true;
    bool searchFileContent = true;
};

}  // namespace

TEST_F(SimpleFinderPage, ContentHitWithItsHighlightedExtract) {
    WriteIndex({{"C:\\docs\\plan.txt",
                 {{"plan", RankFileName}, {"budget", 5}},
                 "The budget\nfor <2003> & Budgets"},
                {"C:\\docs\\memo.html",
                 {{"memo", RankFileName}, {"budget", 9}},
                 "<HTML><body>Budget &amp; more</body></HTML>"}});
    // Rows follow rank: plan.txt's rank 5 shows as 95% ahead of memo.html's rank 9 at 91%. The
    // line break becomes a space, angle brackets are escaped, each budget is bolded whatever its
    // case, even inside Budgets, and memo.html's markup is stripped.
    EXPECT_EQ(Page("budget"),
              "2:[C:\\docs\\plan.txt 95% The <b>budget</b> for &lt;2003&gt; & <b>Budget</b>s]"
              "[C:\\docs\\memo.html 91% <b>Budget</b> & more]");
}

TEST_F(SimpleFinderPage, ExtensionsBecomeConditions) {
    WriteIndex({{"C:\\report.doc", {{"report", RankFileName}}},
                {"C:\\report.pdf", {{"report", RankFileName}}},
                {"C:\\report.txt", {{"report", RankFileName}}}});
    // Extensions are split on blanks, tabs included, so only doc and txt match; a name match shows
    // "file" for its relevance and an empty extract.
    EXPECT_EQ(Page("report", "  doc  txt\t"), "2:[C:\\report.doc file ][C:\\report.txt file ]");
    // Blank extension text adds no condition, so all three files match.
    EXPECT_EQ(Page("report", "   "),
              "3:[C:\\report.doc file ][C:\\report.pdf file ][C:\\report.txt file ]");
    // Each extension is appended after the query as its own [EXTENSION x] condition.
    EXPECT_EQ(ComposeEngineQuery("report", "doc  txt"), "report [EXTENSION doc]  [EXTENSION txt] ");
}

TEST_F(SimpleFinderPage, BroadeningWidensTheLevelAndKeepsTheLastSearchOnly) {
    WriteIndex({{"C:\\book.txt", {{"book", RankFileName}}},
                {"C:\\bookmark.txt", {{"bookmark", RankFileName}}},
                {"C:\\notebook.txt", {{"notebook", RankFileName}}}});
    SetTemplate("TOTAL_RESULT");
    struct TCase {
        int level, autoLevel;
        std::string total;
    };
    // Without auto, levels 0 and 1 find only book, 2 adds the prefix match bookmark, 3 also finds
    // notebook, and 7 gives the same as 2; with auto each search stays under twenty hits, so it
    // widens to the total search. The total shown is the last search's, 3, not a sum.
    const TCase cases[] = {
        {0, 0, "1"}, {1, 0, "1"}, {2, 0, "2"}, {7, 0, "2"}, {3, 0, "3"}, {0, 1, "3"}, {2, 1, "3"},
    };
    for (const TCase& c : cases) {
        settings.SEARCH_LEVEL = c.level;
        settings.SEARCH_LEVEL_AUTO = c.autoLevel;
        EXPECT_EQ(Page("book"), c.total) << c.level << " auto " << c.autoLevel;
    }
}

TEST(SearchBroadening, SearchesAgainOnlyWhileFewerThanTwentyHits) {
    struct TCase {
        TSearchLevel start;
        bool broaden;
        std::vector<std::size_t> hits;  // per search, in order
        std::vector<std::pair<bool, bool>> modes;
    };
    // Pairs are (prefixMatch, totalSearch): exact, then prefix, then total; twenty hits end the
    // widening, a total search is never repeated, and with broaden off only the start level runs.
    const TCase cases[] = {
        {{false, false}, true, {5, 5, 5}, {{false, false}, {true, false}, {true, true}}},
        {{false, false}, true, {5, 20}, {{false, false}, {true, false}}},
        {{false, false}, true, {20}, {{false, false}}},  // exactly the threshold: no repeat
        {{false, false}, true, {19, 19, 0}, {{false, false}, {true, false}, {true, true}}},
        {{true, false}, true, {20}, {{true, false}}},
        {{true, false}, true, {25}, {{true, false}}},
        {{true, false}, true, {19, 0}, {{true, false}, {true, true}}},
        {{true, true}, true, {0}, {{true, true}}},
        {{false, false}, false, {0}, {{false, false}}},
    };
    for (const TCase& c : cases) {
        std::vector<std::pair<bool, bool>> modes;
        const TSearchLevel last =
            SearchWithBroadening(c.start, c.broaden, [&](const TSearchLevel& m) {
                modes.emplace_back(m.prefixMatch, m.totalSearch);
                return modes.size() <= c.hits.size() ? c.hits[modes.size() - 1] : 0;
            });
        EXPECT_EQ(modes, c.modes);
        EXPECT_EQ(std::make_pair(last.prefixMatch, last.totalSearch), c.modes.back());
    }
}

TEST(SearchBroadening, NoSearchAfterAStop) {
    for (const bool stopAfterFirst : {true, false}) {
        int searches = 0;
        // The stop check runs after each search: stopping after the first leaves one search,
        // otherwise it turns true at the second, so no third search runs despite zero hits.
        SearchWithBroadening(
            {false, false}, true, [&](const TSearchLevel&) { return ++searches, std::size_t{0}; },
            [&] { return stopAfterFirst || searches == 2; });
        EXPECT_EQ(searches, stopAfterFirst ? 1 : 2);
    }
}

TEST_F(SimpleFinderPage, KindsAndTheFullList) {
    // x1 matches by name, x2 by content, and x3 is a directory, flagged 'D'.
    WriteIndex(
        {{"C:\\a\\x1.txt", {{"xx", RankFileName}}},
         {"C:\\a\\x2.txt", {{"xx", 3}}},
         {"C:\\a\\x3", {{"xx", RankDirectory}}, "", 0, PackDosDateTime(2003, 4, 5, 0, 0, 0), 'D'}});
    SetTemplate("TOTAL_RESULT");
    EXPECT_EQ(Page("xx"), "3");
    maxListed = 2;
    // With fewer rows listed than found, the total reads listed/found.
    EXPECT_EQ(Page("xx"), "2/3");
    maxListed = 1000;
    // Turning off directories and names leaves the content hit; turning off content too leaves
    // nothing.
    searchDir = searchFileName = false;
    EXPECT_EQ(Page("xx"), "1");
    searchFileContent = false;
    EXPECT_EQ(Page("xx"), "0");
}

TEST_F(SimpleFinderPage, MissingOrEmptyTemplateGivesNoPage) {
    WriteIndex({{"C:\\a.txt", {{"alpha", RankFileName}}}});
    SetTemplate("");
    EXPECT_EQ(Page("alpha"), "");
    std::filesystem::remove(root.Path() / "html" / "Result.html");
    EXPECT_EQ(Page("alpha"), "");
}

TEST_F(SimpleFinderPage, HostileCatalogueAndQueryTextsAreEscaped) {
    WriteIndex({{"C:\\<script>alert(1)<\\script>.txt",
                 {{"evil", RankFileName}},
                 "<script>alert(2)</script>"},
                {"C:\\e\"vil.html", {{"evil", 4}}, "<HTML>&lt;script&gt;alert(3)&lt;/script&gt;"}});
    SetTemplate(
        "QUERY_TEXT BEGIN_FILE FILE_NAME_LONG_LINK FILE_NAME_SHORT_LINK FILE_DIR FILE_CONTENT "
        "END_FILE");
    // The query, paths, directory and extracts all reach the page with < escaped, and the quote in
    // e"vil.html is percent-encoded as %22 inside the href.
    const std::string page = Page("evil OR <script>");
    EXPECT_EQ(page.find("<script"), std::string::npos) << page;
    EXPECT_NE(page.find("evil OR &lt;script&gt;"), std::string::npos) << page;
    EXPECT_NE(page.find("C:\\&lt;script&gt;alert(1)&lt;\\script&gt;.txt"), std::string::npos);
    EXPECT_NE(page.find("file:C:\\e%22vil.html\"  target=\"_blank\">"), std::string::npos);
}

// A placeholder word in a stored path stays text: no extract lands in the link.
TEST_F(SimpleFinderPage, PlaceholderInAPathStaysText) {
    WriteIndex({{"C:\\FILE_CONTENT.txt", {{"trap", 3}}, "x\" onmouseover=\"alert(1)"}});
    SetTemplate("BEGIN_FILE FILE_NAME_LONG_LINK END_FILE");
    // The path is written literally in href and text, and the extract, whose quote would end the
    // attribute, appears nowhere.
    EXPECT_EQ(
        Page("trap"),
        " <a href=\"file:C:\\FILE_CONTENT.txt\"  target=\"_blank\">C:\\FILE_CONTENT.txt</a> ");
}

// A file named after a link word once turned its own link into attributes that
// ran script; its name now stays text inside the link.
TEST_F(SimpleFinderPage, FileNamedAfterALinkWordStaysText) {
    const std::string name =
        "FILE_NAME_SHORT_LINK autofocus onfocus=document.title='PWNED' x report.txt";
    WriteIndex({{"C:\\" + name, {{"report", RankFileName}}}});
    SetTemplate("BEGIN_FILE<div>FILE_NAME_LONG_LINK</div>END_FILE");
    settings.USE_BLANK = false;
    // The href takes the percent-encoded name and the link text the HTML-escaped one, with no
    // target attribute now that USE_BLANK is off.
    const std::string link =
        "<a href=\"file:C:\\" + PercentEncodePath(name) + "\">C:\\" + HtmlEscape(name) + "</a>";
    EXPECT_EQ(Page("report"), "<div>" + link + "</div>");
}

TEST(SimpleFinderUrl, PagingLinkCarriesTheEncodedSearch) {
    TGatewaySettings settings;
    TSimpleFinder finder(settings);
    finder.QueryText = "a b&startitem=9 +c%";
    finder.ExtensionText = "doc txt";
    finder.CaseSensitive = true;
    finder.SearchFileName = false;
    // Every field is percent-encoded, so the query's own &startitem=9 stays inside querytext; each
    // switch appears as checked only when on, and startitem is passed as given, even negative.
    EXPECT_EQ(finder.PageUrl(-15),
              "Result.html?querytext=a%20b%26startitem%3D9%20%2Bc%25&extension=doc%20txt"
              "&casesensitive=checked&searchdir=checked&searchfilecontent=checked&startitem=-15");
    finder.CaseSensitive = false;
    finder.SearchDir = finder.SearchFileContent = false;
    // Switches turned off drop out of the link entirely.
    EXPECT_EQ(finder.PageUrl(40),
              "Result.html?querytext=a%20b%26startitem%3D9%20%2Bc%25"
              "&extension=doc%20txt&startitem=40");
}
