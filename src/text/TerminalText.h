#pragma once
// Text put on a terminal: bytes a terminal takes as commands (the C0 controls,
// DEL, and the C1 controls U+0080 to U+009F in UTF-8) become '?', so a file name
// cannot move the cursor, recolour the screen or talk to the terminal.

#include <string>
#include <string_view>

// `keepLayout`: line feeds and tabs stay (a text of several lines).
std::string TerminalSafe(std::string_view text, bool keepLayout = false);
