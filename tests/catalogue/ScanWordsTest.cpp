// Keywords of names and contents, checked against the query side's own cutting.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/ScanWords.h"
#include "query/EmailAddress.h"
#include "query/PreparedQuery.h"
#include "query/QueryWords.h"

namespace {

using Strings = std::vector<std::string>;

// The words the engine looks up when the text is typed as a query.
Strings QueryWords(const std::string& text) {
    // The words are produced as the query side would produce them from the same text, and words
    // under 2 bytes are skipped as never looked up.
    const TPreparedQuery prepared = PrepareQuery(text, ContainsEmailAddress(text));
    std::string_view rest = prepared.words;
    Strings words;
    for (TQueryWord w = NextQueryWord(rest); !w.word.empty(); w = NextQueryWord(rest))
        if (w.word.size() >= 2) words.push_back(w.word);
    return words;
}

// Collects each content word with its position, in the order reported.
class TCollector : public TContentWordSink {
  public:
    void Word(std::string_view word, std::size_t position) override {
        words.emplace_back(word, position);
    }
    std::vector<std::pair<std::string, std::size_t>> words;
};

std::vector<std::pair<std::string, std::size_t>> Content(std::string_view text,
                                                         TContentWordLimits limits = {}) {
    TCollector collector;
    ContentWords(text, limits, collector);
    return collector.words;
}

}  // namespace

// For each name, every word the query side cuts from that name must be among the keywords that
// NameWords returns for it.
TEST(ScanWords, EveryQueryWordOfANameIsAKeywordOfIt) {
    const std::string names[] = {
        "readme.txt",
        "file1.txt",
        "Report 2020 (final).PDF",
        "my-report_v2.doc",
        "3.11 release notes",
        "na\xC3\xAFve caf\xC3\xA9.md",
        "\xFF\xFE latin1 \xE9t\xE9.txt",
        "a,b;c:d.e",
        "C++ Primer.pdf",
        "star*name.txt",
        "this OR that - copy.txt",
        "..hidden..name..",
        "1..2 v1.2.3",
    };
    for (const std::string& name : names) {
        const Strings keywords = NameWords(name);
        for (const std::string& word : QueryWords(name))
            EXPECT_NE(std::find(keywords.begin(), keywords.end(), word), keywords.end())
                << "name \"" << name << "\", query word \"" << word << "\"";
    }
    // The address of a name is found whole, as a query keeps it.
    const Strings keywords = NameWords("mail from john.doe@example.com (copy).txt");
    EXPECT_NE(std::find(keywords.begin(), keywords.end(), "john.doe@example.com"), keywords.end());
}

// The words are compared as sets: sorting and unique remove duplicates and ignore order. Whole
// query words appear together with their parts, for example "file1.txt", "file1" and "txt".
TEST(ScanWords, NameWordsAreQueryWordsAndTheirParts) {
    const struct {
        std::string name;
        Strings words;
    } cases[] = {
        // A dot after a digit stays in the query word.
        {"my-report_v2.doc", {"my-report_v2.doc", "my", "report", "v2", "doc"}},
        {"file1.txt", {"file1.txt", "file1", "txt"}},
        {"Annual Report", {"Annual", "Report"}},
        {"a.b", {}},  // one-byte words are never looked up
        {"\xE2\x80\x9CQuoted\xE2\x80\x9D", {"\xE2\x80\x9CQuoted\xE2\x80\x9D", "Quoted"}},
        {"star*name", {"starname", "star", "name"}},
        {"mail x@example.com", {"mail", "example", "com", "x@example.com"}},
    };
    for (const auto& c : cases) {
        Strings words = NameWords(c.name);
        Strings expected = c.words;
        std::sort(words.begin(), words.end());
        words.erase(std::unique(words.begin(), words.end()), words.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(words, expected) << c.name;
    }
    // A name of 254 bytes yields no keywords, while one of 253 yields itself whole.
    EXPECT_TRUE(NameWords(std::string(254, 'x')).empty());
    EXPECT_EQ(NameWords(std::string(253, 'x')), Strings{std::string(253, 'x')});
}

// A compound is reported after its parts, at the position of its first part, as "mail" at 2 comes
// before "e-mail" at 1.
TEST(ScanWords, ContentWordsWithPositions) {
    using W = std::vector<std::pair<std::string, std::size_t>>;
    // Short parts are not words but count as positions.
    EXPECT_EQ(Content("The e-mail (draft), v3.11 is at www.example.com now"), (W{{"The", 0},
                                                                                 {"mail", 2},
                                                                                 {"e-mail", 1},
                                                                                 {"draft", 3},
                                                                                 {"v3.11", 4},
                                                                                 {"www", 8},
                                                                                 {"example", 9},
                                                                                 {"com", 10},
                                                                                 {"now", 11}}));
    // Addresses keep their dots; their position is their first part's.
    EXPECT_EQ(Content("write to jo.do@example.com"),
              (W{{"write", 0}, {"jo.do@example.com", 2}, {"example", 4}, {"com", 5}}));
    EXPECT_EQ(Content("a@example.com"), (W{{"a@example.com", 0}, {"example", 1}, {"com", 2}}));
    // Long words keep their first maxBytes, never a broken UTF-8 character;
    // compounds longer than that are left to their parts.
    std::string e8, e7;
    // e8 is eight 2-byte characters, 16 bytes. Under a limit of 15 the eighth character would be
    // split, so e7 keeps 14 bytes; "Donaudampfschiffahrt" keeps its first 15 bytes.
    for (int i = 0; i < 8; ++i) e8 += "\xC3\xA9";
    e7 = e8.substr(0, 14);
    EXPECT_EQ(Content("Donaudampfschiffahrt " + e8, {3, 15}),
              (W{{"Donaudampfschif", 0}, {e7, 1}, {"eeeeeeee", 1}}));
    // With a limit of 8, the 18-byte compound is dropped and only its parts remain.
    EXPECT_EQ(Content("long-compound-word", {3, 8}),
              (W{{"long", 0}, {"compound", 1}, {"word", 2}}));
    // Stars separate, and UTF-8 punctuation separates parts.
    EXPECT_EQ(Content("*bold* \xC2\xABguillemets\xC2\xBB caf\xC3\xA9"),
              (W{{"bold", 0}, {"guillemets", 1}, {"caf\xC3\xA9", 2}, {"cafe", 2}}));
    // Empty text gives no words; control bytes and one-byte parts give none either.
    EXPECT_TRUE(Content("").empty());
    EXPECT_TRUE(Content(std::string("\x01\x02\x03\x04 a\nb", 8)).empty());
}

// "Überraschungseier" under 15 bytes: the accented form keeps "Überraschungse", 14 characters
// because the first takes 2 bytes. The accent-free form is cut after the accent is removed and
// keeps 15 characters, "Uberraschungsei". "ß" turns into "ss".
TEST(ScanWords, WordsWithAccentsAlsoWithout) {
    using W = std::vector<std::pair<std::string, std::size_t>>;
    // The accent-free spelling is cut from the whole word, as a query word typed
    // without accents is cut.
    EXPECT_EQ(
        Content("Übersicht Überraschungseier", {3, 15}),
        (W{{"Übersicht", 0}, {"Ubersicht", 0}, {"Überraschungse", 1}, {"Uberraschungsei", 1}}));
    EXPECT_EQ(
        Content("Straße e-café", {3, 15}),
        (W{{"Straße", 0}, {"Strasse", 0}, {"café", 2}, {"cafe", 2}, {"e-café", 1}, {"e-cafe", 1}}));
    EXPECT_EQ(NameWords("Crème brûlée.txt"),
              (Strings{"Crème", "Creme", "brûlée", "brulee", "txt"}));
    // A name that is not UTF-8 gets no accent-free variant.
    EXPECT_EQ(NameWords("caf\xE9.txt"), (Strings{"caf\xE9", "txt"}));  // not UTF-8
}

// Each tag becomes one space, as does each entity ended by ';'; a bare "&nbsp" and a lone "&"
// stay. Comments are removed even when they contain '>'. Script and style content is dropped
// whatever its case, but "scripted" is an ordinary tag. A '<' followed by a space or a digit is
// kept as text. An unclosed tag or script becomes a single space.
TEST(ScanWords, MarkupLeavesOnlyTheText) {
    const struct {
        std::string markup;
        std::string text;
    } cases[] = {
        {"<p class=\"x\">Tom &amp; Jerry</p>", " Tom   Jerry "},
        {"a<!-- hidden > still -->b", "a b"},
        {"<script type=\"x\">var secret = 1;</script>after", " after"},
        {"<STYLE>p { color: red }</Style>after", " after"},
        {"<scripted>kept</scripted>", " kept "},
        {"1 < 2 and 3<4", "1 < 2 and 3<4"},
        {"&#233;t&eacute; &nbsp &", " t  &nbsp &"},
        {"<unclosed", " "},
        {"<script>never closed", " "},
    };
    for (const auto& c : cases) EXPECT_EQ(MarkupToWordText(c.markup), c.text) << c.markup;
}

TEST(ScanWords, Utf8SafePrefixNeverSplitsACharacter) {
    const std::string euro = "\xE2\x82\xAC";
    const std::string text = "a" + euro + euro;  // 7 bytes
    const std::pair<std::size_t, std::string> cases[] = {
        {0, ""},         {1, "a"},        {2, "a"},  {3, "a"},
        {4, "a" + euro}, {6, "a" + euro}, {7, text}, {9, text},
    };
    // The limit counts bytes. At 2 or 3 the 3-byte character would be cut, so only "a" remains. At
    // 6 the second character would be cut. Above the length, the whole text is returned.
    for (const auto& [limit, prefix] : cases)
        EXPECT_EQ(Utf8SafePrefix(text, limit), prefix) << limit;
    // Bytes that are not UTF-8 are cut where the limit says.
    EXPECT_EQ(Utf8SafePrefix("\xE9\xE9\xE9", 2), "\xE9\xE9");
}
