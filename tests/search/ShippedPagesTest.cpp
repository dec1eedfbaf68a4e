// The pages in html/ as the gateway serves them: the form-value insertion and the
// hidden start field must land in the search form, and a filled result page must
// hold no vocabulary word.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "search/TSimpleFinder.h"

#include "../support/TempDir.h"
#include "SearchPageFixtures.h"

namespace {

// The shipped html directory, two levels above GATE_TEST_DATA_DIR.
const std::filesystem::path kHtmlDir =
    std::filesystem::path(GATE_TEST_DATA_DIR) / ".." / ".." / "html";

// The words after which the form-value insertion puts the submitted values.
constexpr const char* kFormWords[] = {"querytext", "extension",      "casesensitive",
                                      "searchdir", "searchfilename", "searchfilecontent"};

// Passes only if the first occurrence of each form word lies inside the first form and stands as a
// whole name attribute value, name="word".
void ExpectFormTakesTheValues(const std::string& page, const std::string& name) {
    const std::size_t form = page.find("<form");
    const std::size_t formEnd = page.find("</form>");
    ASSERT_NE(form, std::string::npos) << name;
    ASSERT_NE(formEnd, std::string::npos) << name;
    for (const char* word : kFormWords) {
        const std::size_t at = page.find(word);
        EXPECT_TRUE(at > form && at < formEnd) << name << ": " << word;
        // 6 is the length of name=", checked immediately before the word.
        EXPECT_EQ(page.compare(at - 6, 6, "name=\""), 0) << name << ": " << word;
        EXPECT_EQ(page[at + std::string(word).size()], '"') << name << ": " << word;
    }
}

}  // namespace

TEST(ShippedPages, StartPageFormTakesTheSubmittedValues) {
    const std::string page = ReadFile(kHtmlDir / "index.html");
    ASSERT_FALSE(page.empty());
    ExpectFormTakesTheValues(page, "index.html");
    EXPECT_EQ(page.find("QUERY_TEXT"), std::string::npos);
}

TEST(ShippedPages, FilledResultPageKeepsTheFormFirstAndNoVocabulary) {
    TTempDir root("shipped");
    std::vector<TTestDoc> docs;
    // Twenty-five hits with ranks 0 to 24 fill one page of twenty and five more; each extract
    // carries its own number in angle brackets.
    for (int i = 0; i < 25; ++i) {
        docs.push_back({"C:\\docs\\budget" + std::to_string(i) + ".txt",
                        {{"budget", static_cast<std::uint8_t>(i)}},
                        "The budget <" + std::to_string(i) + ">"});
    }
    WriteTestIndex(root.Path() / "disk1", docs);

    TGatewaySettings settings;
    settings.INDEX_DIR = root.Path().string();
    settings.HTML_DIR = kHtmlDir.string();
    settings.DISPLAY_COUNT = 20;
    settings.SEARCH_LEVEL = 2;
    settings.USE_BLANK = true;
    TSimpleFinder finder(settings);
    finder.QueryText = "budget";
    finder.MaxListed = 1000;
    finder.BoldContent = 1;
    // StartItem 20 asks for the second page, so rows 21 to 25 show, the hits of ranks 20 to 24 in
    // relevance order.
    finder.StartItem = 20;
    const std::string page = finder.BuildResultPage().Text();

    ExpectFormTakesTheValues(page, "Result.html");
    const std::size_t hidden = page.find("<input type=\"hidden\" name=\"startitem\" value=\"20\">");
    EXPECT_TRUE(hidden > page.find("<form") && hidden < page.find("</form>"));
    // Every vocabulary word of the template language must be replaced in the filled page.
    for (const char* word : {"BEGIN_", "END_", "URL_", "FILE_", "TOTAL_RESULT", "QUERY_TEXT",
                             "COUNTER_", "SEARCH_TIME", "IMAGE_WIDTH", "INDEX_NAME"}) {
        EXPECT_EQ(page.find(word), std::string::npos) << word;
    }
    // The earlier-page link starts at item 0, the first row here is numbered 21, and the rank-24
    // extract shows with its word bolded and its brackets escaped.
    EXPECT_NE(page.find("startitem=0"), std::string::npos);  // the earlier page
    EXPECT_NE(page.find(">21<"), std::string::npos);
    EXPECT_NE(page.find("The <b>budget</b> &lt;24&gt;"), std::string::npos);
}

TEST(ShippedPages, CutAndRefusedSearchesSayWhyInTheSummary) {
    TTempDir root("shipped-notice");
    WriteTestIndex(root.Path() / "disk1", {{"C:\\docs\\budget.txt", {{"budget", RankFileName}}}});
    TGatewaySettings settings;
    settings.INDEX_DIR = root.Path().string();
    settings.HTML_DIR = kHtmlDir.string();
    settings.DISPLAY_COUNT = 20;
    settings.SEARCH_LEVEL = 2;
    settings.MAX_QUERY_WORDS = 2;
    const auto page = [&](const std::string& query, const TSearchControl& control) {
        TSimpleFinder finder(settings);
        finder.QueryText = query;
        finder.MaxListed = 1000;
        finder.Control = control;
        std::string text = finder.BuildResultPage().Text();
        return text;
    };
    TSearchControl pastDeadline;
    pastDeadline.deadline = TSearchControl::Clock::now() - std::chrono::seconds(1);
    // A deadline already past puts the stop notice, with 0 elapsed seconds, right after the
    // summary heading.
    EXPECT_NE(page("budget", pastDeadline)
                  .find("</h2>Search stopped after 0 s; results may be incomplete.\n"),
              std::string::npos);
    // Three words against a cap of two put the refusal notice in the same place.
    EXPECT_NE(page("budget plan report", {}).find("</h2>Not searched: the query has 3 words"),
              std::string::npos);
    const std::string whole = page("budget", {});
    // With no notice the heading's close is followed directly by the line break.
    EXPECT_NE(whole.find("</h2>\n"), std::string::npos);
}
