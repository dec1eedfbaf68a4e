#include "http/LogText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LogText, ControlCharactersBecomeHexEscapes) {
    using namespace std::string_literals;
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"/index.html", "/index.html"},
        {"/a\r\nConnect: socket [1]", "/a\\x0D\\x0AConnect: socket [1]"},
        {"\x00\x1f\x7f"s, "\\x00\\x1F\\x7F"},
        {"tab\there", "tab\\x09here"},
        // Blanks, backslashes and bytes above 7F (UTF-8) pass through.
        {"a b\\x\xc3\xa9", "a b\\x\xc3\xa9"},
        // UTF-8 C1 controls (U+0080-U+009F: CSI is C2 9B) are escaped byte by byte;
        // C2 before any other byte, and a lone 9B, are text.
        {"a\xc2\x9b"
         "31mb",
         "a\\xC2\\x9B31mb"},
        {"\xc2\x80\xc2\x9f\xc2\xa0", "\\xC2\\x80\\xC2\\x9F\xc2\xa0"},
        {"\x9b\xc2", "\x9b\xc2"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeForLog(c.in), c.out) << c.in;
}

}  // namespace
