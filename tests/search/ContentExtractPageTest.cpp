// Extracts in whole result pages: the finder hands the highlighting the words,
// case mode and matching level of the search whose hits it shows, and the
// EXTRACT_CONTEXT setting picks the window.
#include <gtest/gtest.h>

#include <string>

#include "search/TSimpleFinder.h"
#include "shell/SettingsLoader.h"

#include "../support/TempDir.h"
#include "SearchPageFixtures.h"

namespace {

// The settings point at the temp root. Result.html prints each hit's extract in brackets, so a
// page with no hits is empty.
class ContentExtractPage : public ::testing::Test {
  protected:
    void SetUp() override {
        SetPageSettings(settings, root.Path());
        WriteFile(root.Path() / "html" / "Result.html", "BEGIN_FILE[FILE_CONTENT]END_FILE");
    }

    // Runs one search over folder names, file names and content with bold marks on. This shows the
    // marks the finder passes to the extract for that search.
    std::string Page(const std::string& query, bool caseSensitive = false) {
        TSimpleFinder finder(settings);
        finder.QueryText = query;
        finder.MaxListed = 1000;
        finder.BoldContent = 1;
        finder.CaseSensitive = caseSensitive;
        finder.SearchDir = finder.SearchFileName = finder.SearchFileContent = true;
        std::string page = finder.BuildResultPage().Text();
        return page;
    }

    TTempDir root{"extract-pages"};
    TGatewaySettings settings;
};

}  // namespace

TEST_F(ContentExtractPage, MarksFollowTheSearch) {
    WriteTestIndex(root.Path() / "index" / "disk1",
                   {{"C:\\a.txt",
                     {{"tomato", 5}, {"plum", 5}, {"garden", 5}, {"GARDEN", 5}},
                     "support for tomato or plum, not GARDEN but garden"}});
    EXPECT_EQ(Page("tomato OR plum"),
              "[support for <b>tomato</b> or <b>plum</b>, not GARDEN but garden]");
    // The document contains "plum", so the NOT excludes it and the page is empty. In
    // case-sensitive mode only the lowercase "garden" is marked.
    EXPECT_EQ(Page("tomato NOT plum"), "");
    EXPECT_EQ(Page("garden", true), "[support for tomato or plum, not GARDEN but <b>garden</b>]");
    EXPECT_EQ(Page("garden"), "[support for tomato or plum, not <b>GARDEN</b> but <b>garden</b>]");

    // Broadened from whole words to prefixes: the marks are those of prefix search.
    settings.SEARCH_LEVEL = 0;
    // At whole-word level "tom" matches nothing. With SEARCH_LEVEL_AUTO the search broadens to
    // prefixes and marks "tom" inside "tomato".
    EXPECT_EQ(Page("tom"), "");
    settings.SEARCH_LEVEL_AUTO = 1;
    EXPECT_EQ(Page("tom"), "[support for <b>tom</b>ato or plum, not GARDEN but garden]");
}

TEST_F(ContentExtractPage, ExtractContextShowsTheMatch) {
    std::string filler;
    for (int i = 0; i < 50; ++i) filler += "lorem ipsum ";
    WriteTestIndex(root.Path() / "index" / "disk1",
                   {{"C:\\a.txt", {{"saffron", 5}}, filler + "a saffron cake " + filler}});
    // With a 40-byte limit the extract starts at the file's beginning and misses "saffron".
    // EXTRACT_CONTEXT=1 moves the window to the match and adds an ellipsis on each side.
    settings.MAX_CONTENT_LENGTH = 40;
    EXPECT_EQ(Page("saffron"), "[" + filler.substr(0, 40) + "]");
    settings.EXTRACT_CONTEXT = 1;
    EXPECT_EQ(Page("saffron"), "[\u2026 ipsum a <b>saffron</b> cake lorem ipsum lorem i \u2026]");
}

TEST(ContentExtractSetting, ReadFromTheSettingsFile) {
    TGatewaySettings settings;
    // With the key absent from the file, EXTRACT_CONTEXT stays 0.
    LoadGatewaySettingsText(settings, "[CONFIG]\r\n", "/gate");
    EXPECT_EQ(settings.EXTRACT_CONTEXT, 0);
    LoadGatewaySettingsText(settings, "[CONFIG]\r\nEXTRACT_CONTEXT=1\r\n", "/gate");
    EXPECT_EQ(settings.EXTRACT_CONTEXT, 1);
}
