// Choosing catalogues and the order of rows, on pages and in the JSON answer:
// a search over two small written catalogues.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "query/IndexCache.h"
#include "search/CatalogueChoice.h"
#include "search/SearchJson.h"
#include "search/TSimpleFinder.h"

#include "../support/TempDir.h"
#include "SearchPageFixtures.h"

namespace {

// DISPLAY_COUNT of 1 shows one row a page, so any search with more hits fills the next-page link;
// the template's parts come out between bars: notice, next link, rows, catalogue choice.
class SearchChoice : public ::testing::Test {
  protected:
    void SetUp() override {
        SetPageSettings(settings, root.Path());
        settings.DISPLAY_COUNT = 1;
        WriteFile(root.Path() / "html" / "Result.html",
                  "SEARCH_NOTICE|BEGIN_NEXTURL_NEXTEND_NEXT|BEGIN_FILE[FILE_NAME_LONG]END_FILE|"
                  "CATALOGUE_CHOICE");
        // In the engine's order a content match (rank 0..99) comes before a name
        // match (100), whatever the catalogue.
        WriteTestIndex(root.Path() / "index" / "cd1",
                       {{"/one/stdio.h",
                         {{"stdio", RankFileName}},
                         "",
                         10,
                         PackDosDateTime(2001, 1, 1, 0, 0, 0)},
                        {"/one/notes.txt",
                         {{"stdio", 3}},
                         "about <stdio> here",
                         300,
                         PackDosDateTime(2020, 5, 6, 7, 8, 10)}},
                       "Holidays");
        // cd2's index name equals its directory, so its choice label shows the name once, while
        // cd1 shows "Holidays (cd1)".
        WriteTestIndex(
            root.Path() / "index" / "cd2",
            {{"/two/main.c", {{"stdio", 1}}, "", 20, PackDosDateTime(2010, 1, 1, 0, 0, 0)}}, "cd2");
    }

    TSimpleFinder Finder(const std::vector<std::string>& catalogues, THitSort sort) {
        TSimpleFinder finder(settings);
        finder.QueryText = "stdio";
        finder.MaxListed = 1000;
        finder.Catalogues = catalogues;
        finder.Sort = sort;
        return finder;
    }

    std::string Page(const std::vector<std::string>& catalogues,
                     THitSort sort = THitSort::Relevance) {
        TSimpleFinder finder = Finder(catalogues, sort);
        std::string page = finder.BuildResultPage().Text();
        return page;
    }

    // The JSON answer from "sort" on: what follows the search time.
    std::string Json(const std::vector<std::string>& catalogues, THitSort sort, int count) {
        TSimpleFinder finder = Finder(catalogues, sort);
        const std::string json = finder.BuildResultJson(count);
        const std::size_t at = json.find("\"sort\":");
        // When no sort field is found the whole answer is returned, so the mismatch shows in the
        // failure message.
        return at == std::string::npos ? json : json.substr(at);
    }

    TTempDir root{"choice"};
    TGatewaySettings settings;
};

// Both checkboxes unchecked; a case marks one by inserting " checked" after its value.
constexpr char kChoiceBoth[] =
    "<label><input type=\"checkbox\" name=\"catalogue\" value=\"cd1\"> Holidays (cd1)</label>\n"
    "<label><input type=\"checkbox\" name=\"catalogue\" value=\"cd2\"> cd2</label>\n";

TEST_F(SearchChoice, CataloguesLimitTheSearchAndUnknownNamesAreSaid) {
    struct Case {
        std::vector<std::string> catalogues;
        std::string page;
    };
    // The link repeats the form fields; the three search switches read checked because the finder
    // starts with them on.
    const std::string next =
        "Result.html?querytext=stdio&extension=&searchdir=checked"
        "&searchfilename=checked&searchfilecontent=checked";
    const std::string cd1Checked =
        "<label><input type=\"checkbox\" name=\"catalogue\" value=\"cd1\" checked> Holidays "
        "(cd1)</label>\n<label><input type=\"checkbox\" name=\"catalogue\" value=\"cd2\"> "
        "cd2</label>\n";
    // With no choice both catalogues are searched and the first of three hits by relevance is
    // main.c (rank 1), so a next link follows; cd2 alone has one hit and no link; cd1 plus an
    // unknown name gives a singular notice, a link carrying catalogue=cd1, and notes.txt (rank 3)
    // ahead of the name match stdio.h.
    const Case cases[] = {
        {{}, "|" + next + "&startitem=1|[/two/main.c]|" + kChoiceBoth},
        {{"cd2"},
         "||[/two/main.c]|" +
             std::string(kChoiceBoth)
                 .replace(std::string(kChoiceBoth).find("cd2\">"), 5, "cd2\" checked>")},
        {{"cd1", "nope"},
         "Unknown catalogue ignored: nope|" + next +
             "&catalogue=cd1&startitem=1|[/one/notes.txt]|" + cd1Checked},
        // Nothing outside the index root, nor a hidden or odd name, counts as a
        // catalogue; ignored names leave the search over every catalogue.
        {{"../index/cd1", "cd1/", ".", "..", std::string("cd1\0", 4), "<b>"},
         "Unknown catalogues ignored: ../index/cd1, cd1/, ., .., cd1" + std::string(1, '\0') +
             ", &lt;b&gt;|" + next + "&startitem=1|[/two/main.c]|" + kChoiceBoth},
    };
    // The same pages with an index cache, whose names follow a catalogue rewritten in place.
    const auto cache = std::make_shared<TIndexCache>(1 << 20);
    // Each case runs first without a cache and then with it; once set, the cache stays in the
    // settings for the rest of the test.
    for (const bool cached : {false, true}) {
        if (cached) settings.IndexCache = cache;
        for (const auto& c : cases) {
            EXPECT_EQ(Page(c.catalogues), c.page)
                << testing::PrintToString(c.catalogues) << (cached ? " cached" : "");
        }
    }
    // At least one lookup in the cached pass was served from the cache.
    EXPECT_GT(cache->Counts().found, 0);
    WriteTestIndex(root.Path() / "index" / "cd2",
                   {{"/two/main.c", {{"stdio", 1}}, "", 20, PackDosDateTime(2010, 1, 1, 0, 0, 0)}},
                   "Renamed");
    // Only the cd2 label changes: its five characters "> cd2" become "> Renamed (cd2)", now that
    // name and directory differ.
    EXPECT_EQ(Page({}),
              "|" + next + "&startitem=1|[/two/main.c]|" +
                  std::string(kChoiceBoth)
                      .replace(std::string(kChoiceBoth).find("> cd2"), 5, "> Renamed (cd2)"));
}

TEST_F(SearchChoice, SortedRowsAndPageLinksThatKeepTheSort) {
    // Under the names order the first row is the name match stdio.h, and the link keeps sort=names
    // ahead of startitem.
    EXPECT_EQ(Page({}, THitSort::Names),
              "|Result.html?querytext=stdio&extension=&searchdir=checked&searchfilename=checked"
              "&searchfilecontent=checked&sort=names&startitem=1|[/one/stdio.h]|" +
                  std::string(kChoiceBoth));
    // Each order over the three hits (a name match, two content matches), as the
    // JSON answer lists their paths.
    const struct {
        THitSort sort;
        std::string paths;
    } orders[] = {
        {THitSort::Relevance, "/two/main.c /one/notes.txt /one/stdio.h "},
        {THitSort::Names, "/one/stdio.h /two/main.c /one/notes.txt "},
        {THitSort::Newest, "/one/notes.txt /two/main.c /one/stdio.h "},
        {THitSort::Smallest, "/one/stdio.h /two/main.c /one/notes.txt "},
        {THitSort::Path, "/one/notes.txt /one/stdio.h /two/main.c "},
    };
    // Relevance follows rank (main.c 1, notes.txt 3, stdio.h as a name match 100); Newest follows
    // the 2020, 2010, 2001 dates; Smallest the sizes 10, 20, 300; Path compares whole paths; Names
    // puts the name match first.
    for (const auto& o : orders) {
        const std::string json = Json({}, o.sort, 1000);
        std::string paths;
        // Collects each path value in answer order by stepping from one "path":" key to the next.
        for (std::size_t at = json.find("\"path\":\""); at != std::string::npos;
             at = json.find("\"path\":\"", at + 1)) {
            // 8 is the length of "path":", so from is the path's first character.
            const std::size_t from = at + 8;
            paths += json.substr(from, json.find('"', from) - from) + " ";
        }
        EXPECT_EQ(paths, o.paths) << HitSortName(o.sort);
    }
}

TEST_F(SearchChoice, JsonHitsCarryWhatTheRowsShow) {
    // cd1 holds two hits; newest first with a count of 1 keeps only notes.txt. Its rank 3 gives
    // relevance 97, document 1 counts from 0, and the highlight [7,12] covers stdio after the six
    // characters "about " and the "<" of the plain extract.
    EXPECT_EQ(Json({"cd1"}, THitSort::Newest, 1),
              "\"sort\":\"newest\",\"catalogues\":[\"cd1\"],\"notice\":\"\",\"hits\":[{"
              "\"number\":1,\"path\":\"/one/notes.txt\",\"name\":\"notes.txt\",\"folder\":\"/one\","
              "\"kind\":\"file\",\"rank\":3,\"relevance\":97,\"size\":300,"
              "\"modified\":\"2020-05-06T07:08:10\",\"catalogue\":\"cd1\","
              "\"catalogueName\":\"Holidays\",\"mediumType\":\"CD\",\"document\":1,"
              "\"extract\":\"about <stdio> here\",\"highlights\":[[7,12]],"
              "\"link\":\"file:/one/notes.txt\"}]}");
}

TEST(PlainExtract, EntitiesBecomeTheirBytesAndSpansFollow) {
    struct Case {
        std::string prepared;
        std::vector<TTextSpan> spans;
        std::string text;
        std::vector<std::pair<std::size_t, std::size_t>> highlights;
    };
    // Spans are byte ranges into the prepared text and move with it: in "a &lt;b&gt; c" the b at
    // 6..7 lands at 3..4 once "&lt;" shrinks to one byte; a stray byte becomes three, moving bar
    // from 5..8 to 7..10; an unfinished entity stays as written; a span ending before it begins or
    // running past the text is dropped.
    const Case cases[] = {
        {"a &lt;b&gt; c", {{6, 7}}, "a <b> c", {{3, 4}}},
        {"&quot;x&#39; &amp; y", {{6, 7}, {13, 18}}, "\"x' &amp; y", {{1, 2}, {4, 9}}},
        {"caf\xE9 bar", {{5, 8}}, "caf\xEF\xBF\xBD bar", {{7, 10}}},
        {"cut &l", {{0, 3}, {4, 6}}, "cut &l", {{0, 3}, {4, 6}}},
        {"short", {{3, 2}, {2, 99}}, "short", {}},
    };
    for (const auto& c : cases) {
        const TPlainExtract plain = PlainExtract(c.prepared, c.spans);
        EXPECT_EQ(plain.text, c.text) << c.prepared;
        std::vector<std::pair<std::size_t, std::size_t>> got;
        for (const TTextSpan& s : plain.highlights) got.emplace_back(s.begin, s.end);
        EXPECT_EQ(got, c.highlights) << c.prepared;
    }
}

TEST(GatewayLink, RelativeLinksGetTheRootUrl) {
    // Links that already carry a scheme pass through; a relative one gets the root URL and a
    // slash, and an empty root leaves just the slash.
    EXPECT_EQ(GatewayLink("file:/a%20b", "/gate"), "file:/a%20b");
    EXPECT_EQ(GatewayLink("smb://nas/x", "/gate"), "smb://nas/x");
    EXPECT_EQ(GatewayLink("file?catalogue=cd1&doc=3", "/gate"), "/gate/file?catalogue=cd1&doc=3");
    EXPECT_EQ(GatewayLink("file?catalogue=cd1&doc=3", ""), "/file?catalogue=cd1&doc=3");
}

}  // namespace
