// Case and accents of UTF-8 text; bytes that are not UTF-8 stay bytes.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "NaiveTextFind.h"
#include "text/Utf8Accents.h"
#include "text/Utf8Case.h"
#include "text/Utf8Tables.h"

namespace {

std::size_t FoldFind(std::string_view text, std::string_view pattern) {
    std::size_t length = 0;
    return Utf8FoldFind(text, pattern, 0, true, length);
}

}  // namespace

TEST(Utf8Case, DecodeAcceptsOnlyWellFormedCharacters) {
    const struct {
        std::string bytes;
        std::size_t length;
        char32_t code;
    } cases[] = {
        {"A", 1, U'A'},
        {"\xC3\xA9", 2, U'\u00E9'},
        {"\xD0\xA0", 2, U'\u0420'},
        {"\xE2\x82\xAC", 3, U'\u20AC'},
        {"\xF0\x9F\x98\x80", 4, U'\U0001F600'},
        {"\xC0\x80", 0, 0},          // overlong NUL
        {"\xE0\x80\xAF", 0, 0},      // overlong "/"
        {"\xED\xA0\x80", 0, 0},      // surrogate
        {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
        {"\xA9", 0, 0},              // lone continuation byte
        {"\xC3", 0, 0},              // cut short
        {"\xC3x", 0, 0},
        {"\xFF", 0, 0},
    };
    for (const auto& c : cases) {
        const TUtf8Char got = DecodeUtf8(c.bytes, 0);
        EXPECT_EQ(got.length, c.length) << c.bytes;
        if (c.length != 0) {
            EXPECT_EQ(got.code, c.code) << c.bytes;
            std::string encoded;
            AppendUtf8(encoded, got.code);
            EXPECT_EQ(encoded, c.bytes);
        }
    }
}

TEST(Utf8Case, LettersOfEachBlockMatchInEitherCase) {
    const struct {
        std::string upper, lower;
    } pairs[] = {
        {"\xC3\x9C"
         "BERSICHT",
         "\xC3\xBC"
         "bersicht"},  // Latin-1: Ü ü
        {"\xC5\x81\xC3\x93"
         "D\xC5\xB9",
         "\xC5\x82\xC3\xB3"
         "d\xC5\xBA"},             // Latin Ext-A: ŁÓDŹ
        {"\xC7\x8D", "\xC7\x8E"},  // Latin Ext-B: Ǎ ǎ
        {"\xC7\x84", "\xC7\x85"},  // DŽ and its title case Dž
        {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91",
         "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1"},              // ΣΟΦΙΑ
        {"\xCE\xA3", "\xCF\x82"},                                  // Σ and final ς
        {"\xD0\xA0\xD0\x98\xD0\xA1", "\xD1\x80\xD0\xB8\xD1\x81"},  // РИС: first bytes differ
        {"\xE1\xBA\x9E", "\xC3\x9F"},                              // ẞ ß
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(Utf8FoldCase(p.upper), Utf8FoldCase(p.lower)) << p.upper;
        EXPECT_EQ(FoldFind("x " + p.upper + " y", p.lower), 2u) << p.lower;
        EXPECT_EQ(FoldFind("x " + p.lower + " y", p.upper), 2u) << p.upper;
        EXPECT_TRUE(HasCaseVariants(p.lower)) << p.lower;
    }
    // Letters only match their own class; ASCII never matches a non-ASCII letter.
    EXPECT_EQ(FoldFind("\xC3\xA8", "\xC3\x89"), std::string_view::npos);  // è, É
    EXPECT_EQ(FoldFind("strasse",
                       "stra\xC3\x9F"
                       "e"),
              std::string_view::npos);
    EXPECT_EQ(FoldFind("s", "\xC5\xBF"), std::string_view::npos);  // ſ
    EXPECT_EQ(FoldFind("I", "\xC4\xB1"), std::string_view::npos);  // ı
    EXPECT_FALSE(HasCaseVariants("plain ascii"));
    EXPECT_FALSE(HasCaseVariants("\xE2\x82\xAC \xC3 \xFF"));
    // The Cyrillic Р has its lower case under another first byte.
    EXPECT_EQ(CaseVariants(U'\u0420'), (std::vector<char32_t>{U'\u0420', U'\u0440'}));
    EXPECT_EQ(CaseVariants(U'\u03C2').size(), 3u);  // ς σ Σ
}

TEST(Utf8Case, BytesThatAreNotUtf8CompareAsBytes) {
    const struct {
        std::string text, pattern;
        std::size_t at;
    } cases[] = {
        {"caf\xE9 x", "CAF\xE9", 0},                  // Latin-1 byte: exact, ASCII folded
        {"caf\xC9 x", "caf\xE9", std::string::npos},  // no Latin-1 case mapping
        {"\xC3\x89t\xC3\xA9", "\xC3", 0},             // a cut character matches its bytes
        {"a\xC3\xA9", "\xA9", 2},                     // a lone continuation byte
        {"\xC0\x80"
         "x",
         "\xC0\x80", 0},                               // overlong: bytes
        {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80", 0},  // four bytes, no case
        {"\xC3\xA9", "?\xA9", 0},                      // "?" is one byte
    };
    for (const auto& c : cases) EXPECT_EQ(FoldFind(c.text, c.pattern), c.at) << c.pattern;
}

// On ASCII text the matcher is the ASCII-folding FindText.
TEST(Utf8Case, AsciiMatchesAsBefore) {
    std::mt19937 random(7);
    const std::string alphabet = "aAbB?zZ-1";
    const auto make = [&](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += alphabet[random() % alphabet.size()];
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        const std::string text = make(random() % 12);
        const std::string pattern = make(1 + random() % 3);
        const int want = NaiveFindText(text, pattern, -1);
        const std::size_t got = FoldFind(text, pattern);
        EXPECT_EQ(got == std::string_view::npos ? 0 : static_cast<int>(got) + 1, want)
            << text << " / " << pattern;
    }
}

TEST(Utf8Accents, PlainSpellings) {
    const struct {
        std::string text, plain;
    } cases[] = {
        {"caf\xC3\xA9", "cafe"},
        {"\xC3\x9C"
         "bersicht",
         "Ubersicht"},
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "Lodz"},
        {"Stra\xC3\x9F"
         "e",
         "Strasse"},
        {"\xC3\xA6on", "aeon"},
        {"\xCE\xAC\xCE\xBB\xCF\x86\xCE\xB1", "\xCE\xB1\xCE\xBB\xCF\x86\xCE\xB1"},  // ά → α
        {"\xD0\xB9", "\xD0\xB9"},          // й is a letter of its own
        {"caf\xE9 \xC3", "caf\xE9 \xC3"},  // not UTF-8: unchanged
        {"plain", "plain"},
        // A mark on a letter that has a plain spelling of its own: ǣ, Ǿ.
        {"\xC7\xA3", "ae"},
        {"\xC7\xBE", "O"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AccentFree(c.text), c.plain) << c.text;
        EXPECT_EQ(HasAccents(c.text), c.text != c.plain) << c.text;
    }
    // Every plain spelling is plain: no letter of it has one again.
    for (std::size_t i = 0; i < kAccentTableSize; ++i)
        EXPECT_FALSE(HasAccents(kAccentTable[i].plain))
            << std::hex << static_cast<unsigned>(kAccentTable[i].code);
}
