#pragma once
// The colour pairs of the terminal console, by what they paint.

#include <curses.h>

// Curses pair numbers; pair 0 is the terminal's own colours.
enum class EConsoleColour : short {
    LogPane = 1,  // the log lines
    Link = 2,     // the web and mail links of the bottom panel
    Caption = 3,  // the caption bar
};

// Starts colours and sets up every pair; does nothing on a terminal without
// colours, where the pairs draw in its own.
void StartConsoleColours();

inline attr_t ColourPair(EConsoleColour colour) {
    return COLOR_PAIR(static_cast<short>(colour));
}
