/*
 * Registers the console's curses colour pairs from one table keyed by the EConsoleColour pair
 * numbers.
 */
#include "shell/ConsoleColours.h"

namespace {

constexpr short kTerminalBackground = -1;

struct TColourPair {
    EConsoleColour colour;
    short foreground, background;
};

constexpr TColourPair kPairs[] = {
    {EConsoleColour::LogPane, COLOR_BLUE, COLOR_WHITE},
    {EConsoleColour::Link, COLOR_BLUE, kTerminalBackground},
    {EConsoleColour::Caption, COLOR_WHITE, COLOR_BLUE},
};

}  // namespace

void StartConsoleColours() {
    if (!has_colors()) return;
    start_color();
    // This lets the background value -1 of the Link pair stand for the terminal's own background.
    use_default_colors();
    for (const TColourPair& pair : kPairs)
        init_pair(static_cast<short>(pair.colour), pair.foreground, pair.background);
}
