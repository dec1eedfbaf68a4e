#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "indexfiles/IndexFileNames.h"
#include "search/ContentExtract.h"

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

namespace {

constexpr TSearchLevel kWholeWord = SearchLevelModes(0);
constexpr TSearchLevel kPrefix = SearchLevelModes(2);
constexpr TSearchLevel kTotal = SearchLevelModes(3);

// The extract with every <b> and </b> taken out, checking that the marks pair up
// without nesting and that no other '<' stands in it.
std::string unmarked(std::string_view marked) {
    std::string text;
    bool open = false;
    for (std::size_t i = 0; i < marked.size();) {
        if (marked.compare(i, 3, "<b>") == 0) {
            EXPECT_FALSE(open) << marked;
            open = true;
            i += 3;
        } else if (marked.compare(i, 4, "</b>") == 0) {
            EXPECT_TRUE(open) << marked;
            open = false;
            i += 4;
        } else {
            EXPECT_NE(marked[i], '<') << marked;
            text += marked[i++];
        }
    }
    EXPECT_FALSE(open) << marked;
    return text;
}

}  // namespace

TEST(ContentExtract, HighlightsMarkTheWordsTheEngineLooksUp) {
    struct TCase {
        std::string query;
        TSearchLevel mode;
        bool caseSensitive;
        std::string extract, marked;
    };
    const TCase cases[] = {
        // Operator words and NOT words are not marked; the first word's "-" is no NOT.
        {"cat AND dog", kPrefix, false, "Cats and dogs", "<b>Cat</b>s and <b>dog</b>s"},
        {"tomato OR plum", kPrefix, false, "support for tomato or plum",
         "support for <b>tomato</b> or <b>plum</b>"},
        {"greenhouse NOT tomato", kPrefix, false, "not a greenhouse tomato",
         "not a <b>greenhouse</b> tomato"},
        {"greenhouse -tomato +plum", kPrefix, false, "greenhouse tomato plum",
         "<b>greenhouse</b> tomato <b>plum</b>"},
        {"-apple banana", kPrefix, false, "apple banana", "<b>apple</b> <b>banana</b>"},
        // An operator word at the very end is searched as a word.
        {"+ and - or", kPrefix, false, "a + and - or", "a + and - <b>or</b>"},
        // Conditions are not words; a file name's dot separates words.
        {"[EXTENSION txt] [FILE SIZE>10MB] readme.txt", kPrefix, false,
         "[EXTENSION txt] size&gt;10MB readme.txt",
         "[EXTENSION <b>txt</b>] size&gt;10MB "
         "<b>readme</b>.<b>txt</b>"},
        {"[EXTENSION txt doc] [FILE SIZE >1MB] [x", kPrefix, false, "txt doc] &gt;1MB] [x",
         "txt doc] &gt;1MB] [x"},
        // Case.
        {"garden", kPrefix, true, "GARDEN garden Garden", "GARDEN <b>garden</b> Garden"},
        {"garden", kPrefix, false, "GARDEN garden", "<b>GARDEN</b> <b>garden</b>"},
        // Letters beyond ASCII in either case where the text is UTF-8; other bytes as bytes.
        {"übersicht", kPrefix, false, "Übersicht ÜBERSICHT", "<b>Übersicht</b> <b>ÜBERSICHT</b>"},
        {"übersicht", kPrefix, true, "Übersicht übersicht", "Übersicht <b>übersicht</b>"},
        {"рыба", kWholeWord, false, "РЫБА рыбак", "<b>РЫБА</b> рыбак"},
        {"caf\xE9", kPrefix, false, "CAF\xE9 caf\xC9", "<b>CAF\xE9</b> caf\xC9"},
        // A word typed without accents marks the accented spellings it found.
        {"cafe", kPrefix, false, "Café cafe", "<b>Café</b> <b>cafe</b>"},
        {"cafe", kPrefix, true, "Café café", "Café <b>café</b>"},
        {"strasse", kWholeWord, false, "Straße Strassen", "<b>Straße</b> Strassen"},
        {"café", kPrefix, false, "cafe café", "cafe <b>café</b>"},
        // Word starts and ends by level.
        {"or", kPrefix, false, "support for order", "support for <b>or</b>der"},
        {"or", kWholeWord, false, "support for order or", "support for order <b>or</b>"},
        {"port", kTotal, false, "support", "sup<b>port</b>"},
        {"bc", kPrefix, false, "abc bcd", "abc <b>bc</b>d"},
        // One-byte words are not looked up, so they mark nothing.
        {"apple a banana", kPrefix, false, "a banana", "a <b>banana</b>"},
        {"c?t", kPrefix, false, "cat cut scot", "<b>cat</b> <b>cut</b> scot"},
        {"report", kPrefix, false, "(report) my-report_v2", "(<b>report</b>) my-<b>report</b>_v2"},
        // Entities and UTF-8 sequences are never split; overlaps join.
        {"lt", kTotal, false, "a&lt;b", "a&lt;b"},
        {"quot", kPrefix, false, "&quot;quoted&quot;", "&quot;<b>quot</b>ed&quot;"},
        {"??", kTotal, false,
         "\xC3\xBC"
         "ab",
         "<b>\xC3\xBC</b><b>ab</b>"},
        {"?a", kTotal, false,
         "\xC3\xBC"
         "a",
         "\xC3\xBC"
         "a"},
        {"fl", kTotal, false, "Tom & flower", "Tom & <b>fl</b>ower"},
        {"gar garden", kPrefix, false, "gardening", "<b>garden</b>ing"},
        {"ab", kPrefix, false, "ab", "<b>ab</b>"},
        {"ab bc", kPrefix, false, "ab bc abc", "<b>ab</b> <b>bc</b> <b>ab</b>c"},
        {"", kPrefix, false, "one two", "one two"},
        {"zzz", kPrefix, false, "one", "one"},
    };
    for (const TCase& c : cases) {
        const THighlightTerms terms = HighlightTermsOf(c.query, c.caseSensitive, c.mode);
        const std::string marked = HighlightWords(c.extract, terms);
        EXPECT_EQ(marked, c.marked) << c.query << " / " << c.extract;
        EXPECT_EQ(unmarked(marked), c.extract);
    }
    // The query-text form is the default: folded case, prefix search.
    EXPECT_EQ(HighlightWords("Cats OR dogs", "cat OR dog"), "<b>Cat</b>s OR <b>dog</b>s");
}

TEST(ContentExtract, HighlightsOfHostileInputStayWellFormed) {
    std::string bytes;
    for (int i = 0; i < 512; ++i) bytes += static_cast<char>(i * 37 + 11);
    const std::string prepared = PrepareExtract(bytes, 2000);
    const std::string huge(100000, 'a');
    const std::string queries[] = {
        std::string(3000, '?'),
        "? ?? ??? & amp lt ; # 39",
        bytes.substr(0, 300),
        huge.substr(0, 20000) + " a",
        "\xC3 \xBC \x80\x80 \xF0\x9F\x98\x80",
    };
    for (const std::string& query : queries) {
        for (const TSearchLevel mode : {kWholeWord, kPrefix, kTotal}) {
            for (const std::string& text : {prepared, PrepareExtract(huge, 0)}) {
                const THighlightTerms terms = HighlightTermsOf(query, false, mode);
                EXPECT_EQ(unmarked(HighlightWords(text, terms)), text);
                const std::string around = PrepareExtractAround(bytes + huge, 300, terms);
                EXPECT_EQ(unmarked(HighlightWords(around, terms)), around);
            }
        }
    }
}

TEST(ContentExtract, ExtractAroundTheFirstMatch) {
    const THighlightTerms saffron = HighlightTermsOf("saffron", false, kPrefix);
    std::string filler;
    for (int i = 0; i < 40; ++i) filler += "lorem ipsum ";  // 480 bytes
    struct TCase {
        std::string raw;
        std::int32_t maxLength;
        std::string expected;
    };
    const TCase cases[] = {
        // Near the start: the window starts there, only the end is left out.
        {"a saffron cake " + filler, 20, "a saffron cake lorem \u2026"},
        // Far in: a word start shortly before the match, "… " before, " …" after.
        {filler + "with saffron and rice " + filler, 30,
         "\u2026 with saffron and rice lorem ip \u2026"},
        // Near the end: a full window that ends with the text.
        {filler + "saffron", 20, "\u2026 lorem ipsum saffron"},
        // The window moves on to a word start; entities count and are never cut.
        {filler + "saffron <x>", 22, "\u2026 saffron &lt;x&gt;"},
        {filler + "saffron <x> " + filler, 15, "\u2026 saffron &lt;x \u2026"},
        {"short saffron", 500, "short saffron"},
        {"x \"saffron\"", 500, "x &quot;saffron&quot;"},
        {"", 500, ""},
        {filler, -1, ""},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(PrepareExtractAround(c.raw, c.maxLength, saffron), c.expected)
            << c.raw << " / " << c.maxLength;
    }
    // Without a match, the extract from the file's start as before.
    const std::string noMatch = filler + "thyme";
    EXPECT_EQ(PrepareExtractAround(noMatch, 30, saffron), PrepareExtract(noMatch, 30));
    EXPECT_EQ(PrepareExtractAround(noMatch, 0, saffron), PrepareExtract(noMatch, 0));
    // The window holds the configured length of text.
    const std::string far = PrepareExtractAround(filler + "saffron " + filler, 0, saffron);
    EXPECT_EQ(far.size(), std::string("\u2026 ").size() + 500 + std::string(" \u2026").size())
        << far;
}

TEST(ContentExtract, HighlightingCannotBlowAnExtractUp) {
    // Marked over the text as marked so far, each "??" would mark the tags before
    // it and the text would grow per piece.
    std::string query;
    for (int i = 0; i < 40; ++i) query += "ab ?? ";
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

    // The extract of document `document` (from 0) of `indexDir`, as a search
    // that read disk1 just now fetches it.
    std::string Fetch(std::uint32_t document, const std::string& indexDir = "disk1") const {
        THitIndexes indexes;
        indexes.Add("disk1", std::make_shared<TIndexSnapshot>((root.Path() / "disk1").string()));
        THitList hits;
        AddTestHit(hits, {.path = "C:\\x", .document = document, .indexDir = indexDir});
        return THitExtracts(indexes).Fetch(hits[0]);
    }

    TTempDir root{"extract"};
    std::string repetitive_;
};

TEST_F(ContentExtractFetch, ReadsTheRecordOfTheHitsDocument) {
    EXPECT_EQ(Fetch(0), "first extract");
    // The writer compresses blocks: the text is not stored as it reads.
    const std::string stored = ReadFile(root.Path() / "disk1" / kContentFileName);
    ASSERT_EQ(stored.find("budget report budget report"), std::string::npos);
    EXPECT_EQ(Fetch(2), repetitive_);
}

TEST_F(ContentExtractFetch, AnythingMissingOrBrokenGivesNoExtract) {
    EXPECT_EQ(Fetch(1), "");  // document without a record
    EXPECT_EQ(Fetch(3), "");  // past the table
    EXPECT_EQ(Fetch(0xFFFFFFFF), "");
    EXPECT_EQ(Fetch(0, "nodisk"), "");

    // A damaged block: the expansion fails, the fetch does not.
    const auto idx = root.Path() / "disk1" / kContentFileName;
    std::string bytes = ReadFile(idx);
    for (std::size_t i = 10; i < bytes.size(); i += 3)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    WriteFile(idx, bytes);
    EXPECT_NO_THROW(Fetch(2));
    WriteFile(idx, "");
    EXPECT_EQ(Fetch(0), "");
}
