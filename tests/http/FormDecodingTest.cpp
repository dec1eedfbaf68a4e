/*
 * Tests the form decoding helpers from the bottom up. First comes value decoding of '+' and
 * percent escapes. Then come splitting a query into a fixed set of twenty fields and the integer
 * reader with its '$' hexadecimal form. Last is the search form parser built on them. The plain
 * search fields come only from the first twenty split fields. The choice fields catalogue, sort
 * and count are matched by exact name anywhere in the query.
 */
#include "http/FormDecoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Decoding is a single pass, so "%2B" yields '+' and is not turned into a space. Hex digits of
// either case decode. In "%%41" the first '%' is followed by "%4", which is not two hex digits, so
// it is kept and the second '%' decodes "41". "%:1" stays as it is because ':' is not a hex digit.
TEST(FormDecoding, DecodesPlusAndPercentEscapes) {
    using namespace std::string_literals;
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"a+b", "a b"},
        {"a%20b", "a b"},
        {"%2f%2F", "//"},
        {"%C3%A9", "\xc3\xa9"},
        {"%00", "\0"s},
        {"%2B", "+"},
        // A '%' without two hexadecimal digits stays as it is.
        {"100%", "100%"},
        {"%4", "%4"},
        {"%g1", "%g1"},
        {"%1g", "%1g"},
        {"%%41", "%A"},
        {"%:1", "%:1"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeFormValue(c.in), c.out) << c.in;
}

// The result always has twenty slots, and slots past the last field read as empty strings. "&&"
// yields an empty field between its neighbours. With 25 fields, f21 to f25 are dropped and slot 19
// holds f20.
TEST(FormDecoding, SplitsUpToTwentyFields) {
    const auto fields = SplitFormFields("a=1&b=2&&c");
    EXPECT_EQ(fields[0], "a=1");
    EXPECT_EQ(fields[1], "b=2");
    EXPECT_EQ(fields[2], "");
    EXPECT_EQ(fields[3], "c");
    EXPECT_EQ(fields[4], "");
    EXPECT_EQ(fields[19], "");

    std::string many;
    for (int k = 1; k <= 25; ++k) many += "f" + std::to_string(k) + "&";
    const auto first20 = SplitFormFields(many);
    EXPECT_EQ(first20[0], "f1");
    EXPECT_EQ(first20[19], "f20");

    // A leading '&' stays in front of the second field.
    const auto leading = SplitFormFields("&querytext=a&x");
    EXPECT_EQ(leading[0], "");
    EXPECT_EQ(leading[1], "&querytext=a");
    EXPECT_EQ(leading[2], "x");
}

// FormInteger skips leading spaces, takes an optional sign, then reads decimal digits or '$'
// followed by hex digits. 0 doubles as the failure value. Trailing space or junk, a lone sign or
// '$', "0x" notation and anything outside int32 all give 0. Example: "-$10" reads hex 10 as 16 and
// negates it to -16. "2147483648" is one past INT32_MAX and gives 0, while "-2147483648" is
// accepted as INT32_MIN.
TEST(FormDecoding, FormIntegers) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"40", 40},
        {"  40", 40},
        {"-15", -15},
        {"+7", 7},
        {"$1F", 31},
        {"$ff", 255},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", 0},
        {"40 ", 0},
        {"4x", 0},
        {"", 0},
        {"$", 0},
        {"-", 0},
        {"0x10", 0},
        {"99999999999999999999", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(FormInteger(c.text), c.value) << c.text;
}

// Each row states the whole expected form. For GET, the path before '?' is skipped. The same text
// sent as a POST body parses alike, except that startitem stays 0 there. A checkbox is set only by
// a value that upper-cases to CHECKED. A duplicate startitem that fails to parse ("x1") leaves 0
// even after a valid "$14", while "$14" alone gives 20.
TEST(FormDecoding, SearchForms) {
    // The fields of the search form proper (TSearchForm's first seven).
    struct Fields {
        std::string querytext;
        std::string extension;
        bool casesensitive, searchdir, searchfilename, searchfilecontent;
        // startitem is read through the integer rules above, so "$14" counts as hex.
        std::int32_t startitem;
    };
    const struct {
        const char* query;
        bool isPost;
        Fields form;
    } cases[] = {
        // Naming none of the three "look in" fields looks in all three.
        {"/x?querytext=a%20b&casesensitive=checked&startitem=40",
         false,
         {"a b", "", true, true, true, true, 40}},
        {"querytext=a%20b&casesensitive=checked&startitem=40",
         true,
         {"a b", "", true, true, true, true, 0}},
        {"querytext=r&extension=doc+txt&searchdir=CHECKED&searchfilename=Checked"
         "&searchfilecontent=checked",
         false,
         {"r", "doc txt", false, true, true, true, 0}},
        // Only a value that upper-cases to CHECKED sets a checkbox; one named
        // "look in" field, checked or not, leaves the others off.
        {"querytext=x&casesensitive=on&searchdir=",
         false,
         {"x", "", false, false, false, false, 0}},
        {"querytext=x&searchfilename=checked", false, {"x", "", false, false, true, false, 0}},
        // A query text holding a later field's name also sets that field.
        {"querytext=my+extension",
         false,
         {"my extension", "my extension", false, true, true, true, 0}},
        // A field without '=' is its own value.
        {"/querytext.gif", false, {"/querytext.gif", "", false, true, true, true, 0}},
        {"querytext=a&startitem=$14&startitem=x1", false, {"a", "", false, true, true, true, 0}},
        {"querytext=a&startitem=$14", false, {"a", "", false, true, true, true, 20}},
        {"", false, {"", "", false, true, true, true, 0}},
    };
    for (const auto& c : cases) {
        // The second argument says whether the query is a POST body rather than a GET request
        // target.
        const TSearchForm f = ParseSearchForm(c.query, c.isPost);
        EXPECT_EQ(f.querytext, c.form.querytext) << c.query;
        EXPECT_EQ(f.extension, c.form.extension) << c.query;
        EXPECT_EQ(f.casesensitive, c.form.casesensitive) << c.query;
        EXPECT_EQ(f.searchdir, c.form.searchdir) << c.query;
        EXPECT_EQ(f.searchfilename, c.form.searchfilename) << c.query;
        EXPECT_EQ(f.searchfilecontent, c.form.searchfilecontent) << c.query;
        EXPECT_EQ(f.startitem, c.form.startitem) << c.query;
    }
}

// "querytext=a" plus pad2 to pad20 fill all twenty slots, so the appended casesensitive is the
// 21st field and is ignored. Erasing the last "&pad20=1" makes it the 20th field, and then it is
// read.
TEST(FormDecoding, FieldsAfterTheTwentiethAreIgnored) {
    std::string query = "querytext=a";
    for (int k = 2; k <= 20; ++k) query += "&pad" + std::to_string(k) + "=1";
    EXPECT_TRUE(ParseSearchForm(query + "&casesensitive=checked", false).casesensitive == false);
    query.erase(query.rfind('&'));
    EXPECT_TRUE(ParseSearchForm(query + "&casesensitive=checked", false).casesensitive);
}

// catalogue collects decoded values in first-seen order, dropping repeats and empty values.
// Look-alike names such as "mycatalogue", "catalogue2" or a bare "catalogue" add nothing. A sort
// value is decoded before it is compared ("%6Eames" gives Names), and an unknown one leaves
// Relevance. count falls back to 0 for a negative, overflowing or malformed value.
TEST(FormDecoding, ChoiceFields) {
    struct Case {
        std::string query;
        std::vector<std::string> catalogue;
        THitSort sort;
        std::int32_t count;
    };
    const Case cases[] = {
        {"querytext=a", {}, THitSort::Relevance, 0},
        // Found by exact name, after a GET path's '?', past the twentieth field.
        {"/Result.html?catalogue=cd1&querytext=a", {"cd1"}, THitSort::Relevance, 0},
        {"querytext=a" + std::string(30, '&') + "&catalogue=late",
         {"late"},
         THitSort::Relevance,
         0},
        {"querytext=a&catalogue=x&catalogue=y&catalogue=x&catalogue=",
         {"x", "y"},
         THitSort::Relevance,
         0},
        {"mycatalogue=x&catalogue2=y&catalogue", {}, THitSort::Relevance, 0},
        // Decoded, and kept as given: whether a name is a catalogue is decided later.
        {"catalogue=..%2Fetc&catalogue=a%00b&catalogue=disc+1",
         {"../etc", std::string("a\0b", 3), "disc 1"},
         THitSort::Relevance,
         0},
        {"sort=newest&sort=Path", {}, THitSort::Path, 0},
        {"sort=%6Eames", {}, THitSort::Names, 0},
        {"sort=bogus", {}, THitSort::Relevance, 0},
        {"count=50", {}, THitSort::Relevance, 50},
        {"count=-5", {}, THitSort::Relevance, 0},
        {"count=99999999999", {}, THitSort::Relevance, 0},
        {"count=12x", {}, THitSort::Relevance, 0},
    };
    for (const auto& c : cases) {
        const TSearchForm f = ParseSearchForm(c.query, false);
        EXPECT_EQ(f.catalogue, c.catalogue) << c.query;
        EXPECT_EQ(f.sort, c.sort) << c.query;
        EXPECT_EQ(f.count, c.count) << c.query;
    }
    std::string many = "querytext=a";
    // Ten more catalogues than kMaxChosenCatalogues are asked for, and the list stops at the cap.
    for (std::size_t k = 0; k < kMaxChosenCatalogues + 10; ++k)
        many += "&catalogue=c" + std::to_string(k);
    EXPECT_EQ(ParseSearchForm(many, true).catalogue.size(), kMaxChosenCatalogues);
}

}  // namespace
