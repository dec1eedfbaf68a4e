#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "indexfiles/IndexFileNames.h"
#include "search/ContentExtract.h"
#include "search/HitFields.h"

#include "../support/TempDir.h"
#include "SearchPageFixtures.h"

TEST(ContentExtract, HtmlToTextDecodesEntitiesThenDropsTags) {
    const std::pair<std::string, std::string> cases[] = {
        {"<html><body>Tom &amp; Jerry</body></html>", "Tom & Jerry"},
        {"a&NBSP;b&Quot;c&GT;", "a b\"c"},     // a decoded '>' closes nothing open
        {"a &amp;lt; b > c", "a  c"},          // a decoded '<' opens a tag
        {"a &amp;amp;lt; b", "a &amp;lt; b"},  // one decoding round only
        {"a>b", "ab"},
        {"<<a>b>c", "c"},
        {"x<unclosed", "x"},
    };
    for (const auto& [html, text] : cases) EXPECT_EQ(HtmlToText(html), text) << html;
}

TEST(ContentExtract, PreparationAndCut) {
    struct TCase {
        std::string raw;
        std::int32_t maxLength;
        std::string prepared;
    };
    const TCase cases[] = {
        {"line1\r\nline2\n", 500, "line1\r line2 "},
        {"a<b>c & d", 500, "a&lt;b&gt;c & d"},
        {"a<bcdefghij", 10, "a&lt;bcdef"},  // counted after escaping
        {"a<b", 3, "a&l"},                  // the cut may split an entity
        {std::string(600, 'x'), 0, std::string(500, 'x')},
        {"abc", -1, ""},
        {"<HTML>a\r\n\r\n\r\n\r\nb\r\n\r\nc</HTML>", 500, "a\r\nb\r\nc"},
        {"<p>x</p><html>T &amp; J", 500, "xT & J"},
        {"<html>" + std::string(50, 'y'), 20, std::string(20, 'y')},
        {"say \"hi\" it's", 500, "say &quot;hi&quot; it&#39;s"},  // quotes after the cut
        {"<HTML>x=&quot;y&quot;", 3, "x=&quot;"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(PrepareExtract(c.raw, c.maxLength), c.prepared) << c.raw << " / " << c.maxLength;
    }
}

TEST(ContentExtract, HighlightWordsMarksEveryPieceOfTheQuery) {
    struct TCase {
        std::string extract, query, marked;
    };
    const TCase cases[] = {
        {"Cats and dogs", "cat AND dog", "<b>Cat</b>s <b>and</b> <b>dog</b>s"},
        {"abc", "b", "a<b>b</b>c"},
        {"cat cut cot", "c?t", "<b>cat</b> <b>cut</b> <b>cot</b>"},
        {"a&lt;b", "lt", "a&<b>lt</b>;b"},
        {"one two", "  two  ", "one <b>two</b>"},
        {"one two", "", "one two"},
        {"one", "zzz", "one"},
        // Later pieces see the tags of earlier ones.
        {"ab", "a b", "<<b>b</b>>a</<b>b</b>><b>b</b>"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(HighlightWords(c.extract, c.query), c.marked) << c.extract << " / " << c.query;
    }
}

TEST(ContentExtract, HighlightingCannotBlowAnExtractUp) {
    // Each "b" marks the b's of the tags before it: unbounded, the text would
    // triple per piece.
    std::string query;
    for (int i = 0; i < 40; ++i) query += "b ? ";
    const std::string marked = HighlightWords("abc", query);
    EXPECT_NE(marked.find("<b>"), std::string::npos);
    EXPECT_LT(marked.size(), 8u * 3 + 4096 + 64);
}

class ContentExtractFetch : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string repetitive;
        for (int i = 0; i < 200; ++i) repetitive += "budget report ";
        WriteTestIndex(root.Path() / "disk1",
                       {{"C:\\a.txt", {{"a", RankFileName}}, "first extract"},
                        {"C:\\b.txt", {{"b", RankFileName}}, ""},
                        {"C:\\c.txt", {{"c", RankFileName}}, repetitive}});
        repetitive_ = repetitive;
    }

    std::string Fetch(const std::string& document, const std::string& indexDir = "disk1") const {
        THitLineParts parts{.path = "C:\\x", .document = document, .indexDir = indexDir};
        return FetchExtract(root.Path().string(), THitFields(HitLine(parts)));
    }

    TTempDir root{"extract"};
    std::string repetitive_;
};

TEST_F(ContentExtractFetch, ReadsTheRecordOfTheHitsDocument) {
    EXPECT_EQ(Fetch("1"), "first extract");
    // The writer compresses blocks: the text is not stored as it reads.
    const std::string stored = ReadFile(root.Path() / "disk1" / kContentFileName);
    ASSERT_EQ(stored.find("budget report budget report"), std::string::npos);
    EXPECT_EQ(Fetch("3"), repetitive_);
}

TEST_F(ContentExtractFetch, AnythingMissingOrBrokenGivesNoExtract) {
    EXPECT_EQ(Fetch("2"), "");  // document without a record
    EXPECT_EQ(Fetch("4"), "");  // past the table
    EXPECT_EQ(Fetch("0"), "");  // record -1
    EXPECT_EQ(Fetch("x"), "");  // field 6 no number
    EXPECT_EQ(Fetch("-2147483648"), "");
    EXPECT_EQ(Fetch("1", "nodisk"), "");

    // A damaged block: the expansion fails, the fetch does not.
    const auto idx = root.Path() / "disk1" / kContentFileName;
    std::string bytes = ReadFile(idx);
    for (std::size_t i = 10; i < bytes.size(); i += 3)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    WriteFile(idx, bytes);
    EXPECT_NO_THROW(Fetch("3"));
    WriteFile(idx, "");
    EXPECT_EQ(Fetch("1"), "");
}
