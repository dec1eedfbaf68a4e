// Text for a terminal: control bytes of either set become '?', everything else
// (UTF-8 letters, invalid bytes) stays.
#include "text/TerminalText.h"

#include <gtest/gtest.h>

#include <string>

TEST(TerminalText, ControlsBecomeQuestionMarks) {
    const struct {
        std::string text;
        bool keepLayout;
        std::string shown;
    } cases[] = {
        {"a\x1B[31mred", false, "a?[31mred"},
        {"bell\x07\x7F", false, "bell??"},
        {"csi \xC2\x9B"
         "2J",
         false, "csi ?2J"},
        {"\xC2\xA0nbsp \xC3\xA9", false, "\xC2\xA0nbsp \xC3\xA9"},
        {"lone \x9B \xC2", false, "lone \x9B \xC2"},
        {"two\nlines\there\r", false, "two?lines?here?"},
        {"two\nlines\there\r", true, "two\nlines\there?"},
    };
    for (const auto& c : cases) EXPECT_EQ(TerminalSafe(c.text, c.keepLayout), c.shown) << c.text;
}
