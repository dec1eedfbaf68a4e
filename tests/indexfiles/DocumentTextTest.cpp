/*
 * Checks the document text format: MakeDocumentText joins a path, a separator byte, a 6-character
 * code for the date, another for the size and a flag byte, and ParseDocumentText takes the fields
 * back apart from the end, so the path may hold any byte, spaces included. The tests cover the
 * exact layout, the replacement of mark bytes with '?', round trips and input too short to parse.
 */
#include "indexfiles/DocumentText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(DocumentTextTest, TextIsPathSeparatorDateSizeAndFlag) {
    // 0x01000000 is "BAAAAA" and 1 is "AAAABA" in the 6-character code.
    EXPECT_EQ(MakeDocumentText("C:\\a.txt", 0x01000000u, 1, 'F'), "C:\\a.txt BAAAAAAAAABAF");
    // Zero codes as AAAAAA, so an empty path gives a lone space separator, twelve A's and the
    // flag.
    EXPECT_EQ(MakeDocumentText("", 0, 0, 'D'), " AAAAAAAAAAAAD");
}

TEST(DocumentTextTest, ControlBytesAndBarsOfPathAndFlagBecomeQuestionMarks) {
    const std::string path(
        "a\x01"
        "b\x02"
        "c\x03"
        "d\x04"
        "e\x05\x00|f|",
        15);
    for (const char flag : {'\x03', '|'}) {
        const std::string text = MakeDocumentText(path, 0x2B6573C8u, 7, flag);
        const auto fields = ParseDocumentText(text);
        ASSERT_TRUE(fields);
        // Bytes 01 to 04 and '|' become '?', while 05 and 00 are kept; the explicit 15-byte length
        // keeps the embedded 00 in the string.
        EXPECT_EQ(fields->path, std::string("a?b?c?d?e\x05\x00?f?", 15));
        EXPECT_EQ(fields->flag, '?');
        EXPECT_EQ(fields->dosDateTime, 0x2B6573C8u);
        EXPECT_EQ(fields->size, 7u);
    }
}

TEST(DocumentTextTest, ParseGivesBackWhatMakeWrote) {
    struct Case {
        std::string path;
        std::uint32_t date, size;
        char flag;
    };
    const Case cases[] = {
        {"", 0, 0, ' '},
        {"C:\\Docs\\report.doc", 0x2B6573C8u, 123456, 'F'},
        {"/home/\xc3\xa9t\xc3\xa9/a;b c", 0xFF9FBF7Du, 0xFFFFFFFFu, 'D'},
        {std::string(300, 'x'), 0x00210000u, 0x80000000u, '\xff'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto fields = ParseDocumentText(MakeDocumentText(c.path, c.date, c.size, c.flag));
        ASSERT_TRUE(fields);
        EXPECT_EQ(*fields, (TDocumentFields{c.path, c.date, c.size, c.flag}));
    }
}

TEST(DocumentTextTest, ParseReadsTheFieldsFromTheEnd) {
    EXPECT_FALSE(ParseDocumentText(""));
    // Twelve bytes cannot hold both 6-character codes and the flag, so parsing fails.
    EXPECT_FALSE(ParseDocumentText("AAAABAAAAABA"));  // 12 bytes

    // 13 bytes: no separator, no path.
    EXPECT_EQ(ParseDocumentText("BAAAAAAAAABAX"), (TDocumentFields{"", 0x01000000u, 1, 'X'}));
    // The separator is any byte and is not part of the path.
    EXPECT_EQ(ParseDocumentText("#BAAAAAAAAABAX"), (TDocumentFields{"", 0x01000000u, 1, 'X'}));
    EXPECT_EQ(ParseDocumentText("p\\q|BAAAAAAAAABAX"),
              (TDocumentFields{"p\\q", 0x01000000u, 1, 'X'}));
}

}  // namespace
