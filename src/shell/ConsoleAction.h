#pragma once
// What the user asked for on the terminal console, and the screen cells that ask it.

enum class TConsoleAction { None, Start, Stop, Show, Exit, OpenWeb, OpenMail };

// One row's run of cells on the screen.
struct TScreenSpan {
    int row = -1;
    int column = 0;
    int width = 0;
    bool Contains(int y, int x) const { return y == row && x >= column && x < column + width; }
};
