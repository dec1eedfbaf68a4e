/*
 * Tests the query language. ExtractCondition and ExtractConditions cut bracketed EXTENSION, FILE
 * SIZE and FILE DATE conditions out of the text into '|'-terminated lists. ProtectNumberDots,
 * NextQueryWord and PrepareQuery turn what is left into words carrying AND, OR or NOT.
 * ContainsEmailAddress decides whether an address with a known top-level domain stays one word.
 * TFileConditions then applies the three lists to a file's name, size and date. WordsOf renders
 * words as strings so each case compares as one value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "query/EmailAddress.h"
#include "query/FileConditions.h"
#include "query/PreparedQuery.h"
#include "query/QueryConditions.h"
#include "query/QueryWords.h"

namespace {

// All words of a words text with their operators, written "&apple |banana -cherry".
std::string WordsOf(std::string_view words) {
    // Reads words until NextQueryWord yields an empty one, so "" and all-space input give "".
    // qoAnd prints '&', qoOr '|' and any other operator '-'.
    std::string out;
    for (;;) {
        const TQueryWord w = NextQueryWord(words);
        if (w.word.empty()) return out;
        if (!out.empty()) out += ' ';
        out += w.op == qoAnd ? '&' : w.op == qoOr ? '|' : '-';
        out += w.word;
    }
}

TEST(ExtractCondition, Cases) {
    struct Case {
        std::string query;
        std::string key;
        std::string value;
        std::string rest;
    };
    // The key is matched in any case and the value comes back uppercased. A leading "*." or "." is
    // dropped, and the value ends at a space or ']'. With "txt doc" only "[EXTENSION txt" is
    // removed, and the rest stays in the query.
    const Case cases[] = {
        {"a [EXTENSION txt] b", "EXTENSION ", "TXT", "a b"},
        {"[extension *.txt] b", "EXTENSION ", "TXT", "b"},
        {"[EXTENSION .txt]", "EXTENSION ", "TXT", ""},
        {"[EXTENSION t?t]", "EXTENSION ", "T?T", ""},
        {"[EXTENSION txt doc] x", "EXTENSION ", "TXT", " doc] x"},
        {"[FILE SIZE>10MB] x", "FILE SIZE", ">10MB", "x"},
        // A space after the key: only the opener goes, the rest stays a word.
        {"[FILE SIZE >10MB] x", "FILE SIZE", "", " >10MB] x"},
        {"[File Date<1.1.2000]", "FILE DATE", "<1.1.2000", ""},
        {"apple", "EXTENSION ", "", "apple"},
        {"[EXTENSION ", "EXTENSION ", "", ""},
        {"[EXTENSION *.] x", "EXTENSION ", "", "x"},
        {"[EXTENSION *.]x", "EXTENSION ", "]X", ""},
        {"[EXTENSION *]", "EXTENSION ", "*", ""},
        {"[EXTENSION a] [EXTENSION b]", "EXTENSION ", "A", "[EXTENSION b]"},
    };
    for (const Case& c : cases) {
        std::string query = c.query;
        // The value is returned and the query is edited in place. When the value is empty, the
        // opener is still removed.
        EXPECT_EQ(ExtractCondition(query, c.key), c.value) << c.query;
        EXPECT_EQ(query, c.rest) << c.query;
    }
}

// Extensions get a '.' before and a '|' after, while sizes and dates get only the '|'. "[EXTENSION
// *.]" has an empty value, so it ends the extensions and leaves the later "[EXTENSION pdf]" in the
// query.
TEST(ExtractConditions, CollectsEachKindUntilItsFirstEmptyValue) {
    std::string query =
        "[EXTENSION txt] [FILE SIZE>1MB] apple [EXTENSION *.doc] [FILE DATE<1.1.2000] "
        "[FILE SIZE<3MB] [EXTENSION *.] x [EXTENSION pdf]";
    const TQueryConditions c = ExtractConditions(query);
    EXPECT_EQ(c.extensions, ".TXT|.DOC|");
    EXPECT_EQ(c.sizes, ">1MB|<3MB|");
    EXPECT_EQ(c.dates, "<1.1.2000|");
    EXPECT_EQ(query, "apple x [EXTENSION pdf]");
}

// All conditions are taken in one pass; the result is that of taking them one
// by one, also where a removal joins the text around it into a new opener.
TEST(ExtractConditions, OnePassEqualsOneByOne) {
    // This is the reference: each kind is extracted on its own until it yields an empty value, in
    // the order extensions, sizes, dates. The lists are built the same way ExtractConditions
    // builds them.
    const auto oneByOne = [](std::string& query) {
        TQueryConditions c;
        for (std::string v; !(v = ExtractCondition(query, kExtensionKey)).empty();)
            c.extensions += "." + v + "|";
        for (std::string v; !(v = ExtractCondition(query, kFileSizeKey)).empty();)
            c.sizes += v + "|";
        for (std::string v; !(v = ExtractCondition(query, kFileDateKey)).empty();)
            c.dates += v + "|";
        return c;
    };
    // These hand-written queries nest or split openers, so that removing one condition can leave a
    // new opener behind.
    std::vector<std::string> queries = {
        "[EXT[EXTENSION a] ENSION b] c",
        "[[EXTENSION a]EXTENSION b]",
        "[EXTENSIO[EXTENSION a] N c] d",
        "[FILE [FILE SIZE>1] SIZE<2] [FILE DATE>1.1.2000]",
        "x [EXTENSION a]",
        "[EXTENSION a]\t[extension b] [EXTENSION *.]",
    };
    // Fragments of openers, values, separators and brackets are joined at random to reach the same
    // joining cases in bulk.
    const char* const pieces[] = {
        "[EXT", "ENSION ", "[EXTENSION ", "[extension ", "a", "]",  " ",  "[FILE ",
        "SIZE", "DATE",    ">1",          "*.",          ".", "\t", "x]", "["};
    // A fixed seed makes the 3000 generated queries the same on every run. Each query takes 0 to
    // 13 pieces, using the upper bits of the state.
    std::uint32_t seed = 7;
    for (int n = 0; n < 3000; ++n) {
        std::string query;
        seed = seed * 1103515245 + 12345;
        for (std::uint32_t i = 0, count = (seed >> 16) % 14; i < count; ++i) {
            seed = seed * 1103515245 + 12345;
            query += pieces[(seed >> 16) % std::size(pieces)];
        }
        queries.push_back(query);
    }
    for (const std::string& text : queries) {
        std::string expected = text;
        const TQueryConditions want = oneByOne(expected);
        std::string query = text;
        const TQueryConditions got = ExtractConditions(query);
        EXPECT_EQ(query, expected) << text;
        EXPECT_EQ(got.extensions, want.extensions) << text;
        EXPECT_EQ(got.sizes, want.sizes) << text;
        EXPECT_EQ(got.dates, want.dates) << text;
    }
    // Thousands of conditions take one pass, not one pass each.
    std::string many;
    // Each " [EXTENSION x] " adds the three bytes ".X|", so 30000 of them give 90000.
    for (int i = 0; i < 30000; ++i) many += " [EXTENSION x] ";
    EXPECT_EQ(ExtractConditions(many).extensions.size(), 30000U * 3);
}

TEST(ProtectNumberDots, Cases) {
    // A dot survives only right after a digit; any other dot becomes a space, as in "a.1" giving
    // "a 1". A digit followed by "~~~" comes out as a digit and a dot.
    const std::pair<std::string, std::string> plain[] = {
        {"readme.txt", "readme txt"},
        {"1.5 3.11", "1.5 3.11"},
        {"file1.txt", "file1.txt"},
        {"a.1", "a 1"},
        {"5~~~", "5."},
        {"..9.", "  9."},
    };
    for (const auto& [in, out] : plain) EXPECT_EQ(ProtectNumberDots(in, false), out) << in;
    // With the address flag set, dots around an address are left alone.
    EXPECT_EQ(ProtectNumberDots("a.b@c.com", true), "a.b@c.com");
}

TEST(NextQueryWord, WordsAndOperators) {
    // OR, AND and NOT are recognised in either case, and '+' and '-' work alone or as prefixes. An
    // operator needs a following space, or it stays a plain word. Quotes do not group words.
    const std::pair<std::string, std::string> cases[] = {
        {"apple banana cherry", "&apple &banana &cherry"},
        {"apple OR  banana", "&apple |banana"},
        {"apple or banana and cherry not date", "&apple |banana &cherry -date"},
        {"apple OR NOT banana", "&apple -banana"},  // the last operator wins
        {"apple - banana + cherry", "&apple -banana &cherry"},
        {"+apple -banana", "&apple -banana"},
        {"+-apple", "-apple"},
        {"+- x", "&- &x"},
        {"apple OR", "&apple &OR"},  // an operator needs a space after it
        {"apple +", "&apple &+"},
        {"apple -", "&apple &-"},
        {"   ", ""},
        {"", ""},
        {"\"quoted words\"", "&\"quoted &words\""},
    };
    for (const auto& [query, words] : cases) EXPECT_EQ(WordsOf(query), words) << query;
}

TEST(NextQueryWord, LeavesTheRestOfTheQuery) {
    // Only the leading operator and the word are consumed; the spaces after the word remain in the
    // view.
    std::string_view q = "OR apple  banana";
    const TQueryWord w = NextQueryWord(q);
    EXPECT_EQ(w.word, "apple");
    EXPECT_EQ(w.op, qoOr);
    EXPECT_EQ(q, "  banana");
}

TEST(PrepareQuery, WordsOfWholeQueries) {
    struct Case {
        std::string query;
        std::string words;
    };
    // Commas, slashes, backslashes, colons, stars and control bytes separate words. When extension
    // conditions are all there is, their values become the words, and "*" gives none. With other
    // words present, the conditions give no words.
    const Case cases[] = {
        {"apple banana, cherry", "&apple &banana &cherry"},
        {"readme.txt report1.doc 3.11", "&readme &txt &report1.doc &3.11"},
        {"a/b\\c:d *star*", "&a &b &c &d &star"},
        {"\t apple \x01", "&apple"},
        {"[EXTENSION txt]", "&TXT"},
        {"[EXTENSION *.txt] [EXTENSION doc]", "&TXT &DOC"},
        {"[EXTENSION *]", ""},
        {"[EXTENSION txt] apple", "&apple"},
        {"[FILE SIZE >10MB]", "&>10MB]"},
        {"[EXTENSION txt doc]", "&doc]"},
        {"x@y", "&x &y"},
        {"v5~~~", "&v5."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WordsOf(PrepareQuery(c.query, ContainsEmailAddress(c.query)).words), c.words)
            << c.query;
    }
}

TEST(PrepareQuery, AnAddressStaysOneWordOnlyWithAKnownDomain) {
    // A ".COM" suffix keeps the address as one word. With ".XYZ" it splits at '@' and at every
    // dot, as for text without an address.
    const std::pair<std::string, std::string> cases[] = {
        {"mail john.smith@example.com now", "&mail &john.smith@example.com &now"},
        {"mail john.smith@example.xyz now", "&mail &john &smith &example &xyz &now"},
    };
    for (const auto& [query, words] : cases) {
        EXPECT_EQ(WordsOf(PrepareQuery(query, ContainsEmailAddress(query)).words), words);
    }
}

TEST(ContainsEmailAddress, Cases) {
    // An address needs bytes before '@', at least three bytes after it, a dot that is not its
    // first byte, and a final suffix from the known list. Any one address in the text is enough.
    const std::pair<std::string, bool> cases[] = {
        {"john.smith@example.com", true},
        {"x JOHN@EXAMPLE.ORG y", true},
        {"john@example.co.uk", true},
        {"john@example.xyz", false},
        {"john@example.c", false},  // ".C" is no known domain
        {"@example.com", false},    // nothing before the "@"
        {"j@a.c", false},           // fewer than three after it
        {"j@com", false},           // no dot at all
        {".j@comde", false},        // its only dot is its first byte
        {"bad@x.xyz good@example.net", true},
        {"a@b.com.", false},  // the domain is then ""
        {"", false},
        {"@@@", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ContainsEmailAddress(text), expected) << text;

    // The 91 'a' bytes plus "@abcd.com" make 100 bytes and pass; "@abcde.com" makes 101 bytes and
    // fails.
    const std::string local(91, 'a');
    EXPECT_TRUE(ContainsEmailAddress(local + "@abcd.com"));    // 100 bytes
    EXPECT_FALSE(ContainsEmailAddress(local + "@abcde.com"));  // 101 bytes
}

TEST(ContainsEmailAddress, IgnoresAnAtSignFromPositionFiveMillionOn) {
    std::string text(4999997, ' ');
    text += "a@b.com";  // "@" at position 4 999 999
    EXPECT_TRUE(ContainsEmailAddress(text));
    // One leading space moves the '@' one position later, which turns the result to false.
    text.insert(0, 1, ' ');
    EXPECT_FALSE(ContainsEmailAddress(text));
}

TEST(KnownTopLevelDomains, HoldsTheListedItems) {
    int items = 0;
    // Each item ends with ';', so counting ';' counts the items.
    for (char c : kKnownTopLevelDomains) items += c == ';';
    EXPECT_EQ(items, 197);
    EXPECT_NE(kKnownTopLevelDomains.find(".HU;.CH;.ID;"), std::string_view::npos);
}

TEST(ExtensionConditions, Cases) {
    struct Case {
        std::string list;
        std::string fileName;
        bool passes;
    };
    // An empty list passes every name. Each item works as a mask over the uppercased extension
    // taken from the last path component, so ".TX|" passes ".TXX".
    const Case cases[] = {
        {"", "noext", true},
        {".TXT|", "C:\\docs\\readme.txt", true},
        {".TX|", "a.TXX", true},  // an item matches every extension it begins
        {".TXT|", "a.tx", false},
        {".DOC|.TXT|", "a.b.txt", true},
        {".T?T|", "a.tat", true},
        {".*|", "a.x", true},
        {".*|", "C:\\dir.v2\\noext", false},  // dots in the path do not count
        {".TXT|", "C:\\docs", false},
    };
    for (const Case& c : cases) {
        // The three lists are given as extensions, sizes, dates; the empty ones impose nothing.
        EXPECT_EQ(TFileConditions({c.list, "", ""}).ExtensionPasses(c.fileName), c.passes)
            << c.list << c.fileName;
    }
    EXPECT_EQ(FileExtension("C:\\a.b\\c.Tar.gz"), ".GZ");
    // Linux catalogues store "/" paths; a dotted directory is no extension.
    EXPECT_EQ(FileExtension("/home/a.b/README"), "");
    EXPECT_EQ(FileExtension("/home/a.b/c.txt"), ".TXT");
    EXPECT_EQ(FileExtension("D:readme"), "");
}

TEST(SizeConditions, Cases) {
    struct Case {
        std::string list;
        std::int64_t size;
        bool passes;
    };
    // A KB value counts a started kilobyte as whole, so 0 to 1023 bytes is 1 and 1024 is 2. An MB
    // value is whole multiples of 1024000 bytes. Only the digits of "1.5" are read, giving 15. An
    // item with no digit, no operator or an oversized number is ignored.
    const Case cases[] = {
        {">1MB|<3MB|", 2047999, false},
        {">1MB|<3MB|", 2048000, true},
        {">1MB|<3MB|", 3071999, true},
        {">1MB|<3MB|", 3072000, false},
        {"<1KB|", 0, false},  // the smallest size in KB is 1
        {"=1KB|", 1023, true},
        {"=2KB|", 1024, true},
        {">1.5MB|", 15 * 1024000, false},  // all digits: more than 15 MB
        {">1.5MB|", 16 * 1024000, true},
        {"=100|", 100, true},
        {"<100|", 100, false},
        {">MB|", 0, true},          // no digit
        {">2147483648|", 0, true},  // beyond a 32-bit signed number
        {"<2147483647|", 5, true},
        {"!5|", 0, true},  // no operator
        {">5kb|", 5 * 1024, true},
        {"<100|", -5, true},  // sizes are signed 32-bit in document records
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TFileConditions({"", c.list, ""}).SizePasses(c.size), c.passes)
            << c.list << " " << c.size;
    }
}

TEST(DateConditions, Cases) {
    // The file time is late on 1.1.2000, yet "=" with a time of 12:00 still passes. An item that
    // is no valid date or time is ignored, and several items must all pass.
    const TLocalDateTime file{2000, 1, 1, 23, 59, 58};
    const std::pair<std::string, bool> cases[] = {
        {"<1.1.2000|", false},
        {"=1.1.2000|", true},
        {">31.12.1999|", true},
        {"=01.01.2000 12:00|", true},
        {"<2.1.2000 00:00:00|", true},
        {"=1.1.00|", true},
        {"<1.1.99|", false},    // two-digit years
        {"<31.2.2001|", true},  // no date: ignored
        {"<1.1.2000x|", true},
        {"<1.1.2000 25:00|", true},
        {"<|", true},
        {"?1.1.1999|", true},
        {">1.1.1999|<2.1.2000|", true},
        {">1.1.1999|>2.1.2000|", false},
    };
    for (const auto& [list, passes] : cases)
        EXPECT_EQ(TFileConditions({"", "", list}).DatePasses(file), passes) << list;
}

}  // namespace
