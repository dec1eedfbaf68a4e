// The text of RTF documents.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "catalogue/RtfText.h"

TEST(RtfText, TextOfDocuments) {
    const struct {
        std::string rtf;
        std::string text;
    } cases[] = {
        {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
         "{\\stylesheet{\\s0 Normal;}}{\\info{\\title Secret title}{\\author Ann}}"
         "\\pard\\f0\\fs24 Hello {\\b bold} world.\\par Next line\\line end\\par}",
         "Hello bold world.\nNext line\nend\n"},
        // Code page bytes, Unicode with fallbacks of one and of two characters.
        {"{\\rtf1 caf\\'e9 \\'80\\'93 \\u8364? \\uc2\\u8364\\'80\\'80 x}",
         "caf\xC3\xA9 \xE2\x82\xAC\xE2\x80\x9C \xE2\x82\xAC \xE2\x82\xAC x"},
        {"{\\rtf1 {\\uc0\\u65}\\u66 ?C}", "ABC"},              // \uc0 ends with its group
        {"{\\rtf1 \\u-10179?\\u-8704?}", "\xF0\x9F\x98\x80"},  // a surrogate pair
        {"{\\rtf1 \\u-10179? lone}", "\xEF\xBF\xBD lone"},
        // Symbols, skipped destinations, binary data.
        {"{\\rtf1 a\\{b\\}c\\\\d\\~e\\-f\\_g\\emdash\\tab h\\cell i}",
         "a{b}c\\d ef-g\xE2\x80\x94 h i"},
        {"{\\rtf1 {\\*\\generator Writer;}{\\*\\unknown {nested} text}shown}", "shown"},
        {"{\\rtf1 {\\pict\\pngblip 89504e47}{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}}",
         "link"},
        {"{\\rtf1 a\\bin4 }}{{b}", "ab"},
        {"{\\rtf1 a\\bin99999999", "a"},
        // Damaged: unbalanced groups, cut control words, a 40-letter control word.
        {"{\\rtf1 a}}}}b{{{c", "abc"},
        {"{\\rtf1 x\\", "x"},
        {"{\\rtf1 x\\'4", "x4"},
        {"{\\rtf1 \\abcdefghijklmnopqrstuvwxyzabcdefghijklmn y}", "ghijklmn y"},
        {"{\\rtf1 \\u99999999999999999999?z}", "\xEF\xBF\xBDz"},
    };
    for (const auto& c : cases) EXPECT_EQ(RtfToText(c.rtf, 1000), c.text) << c.rtf;
}

TEST(RtfText, LimitsAndRefusal) {
    EXPECT_EQ(RtfToText("{\\rtf1 abcdef}", 3), "abc");
    EXPECT_THROW(RtfToText("plain text", 100), std::runtime_error);
    EXPECT_THROW(RtfToText("", 100), std::runtime_error);
    // Deep nesting keeps a bounded state and loses no text.
    const std::string deep =
        "{\\rtf1 " + std::string(100000, '{') + "deep" + std::string(100000, '}') + " end}";
    EXPECT_EQ(RtfToText(deep, 100), "deep end");
}
