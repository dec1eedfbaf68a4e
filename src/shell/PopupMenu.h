#pragma once
// The console's popup menu: Show, Start, Stop and Exit, with separators; Start
// and Stop enabled as the buttons are.

#include <array>
#include <string_view>

#include "shell/ConsoleAction.h"
#include "shell/Tfmproxy.h"

class TPopupMenu {
  public:
    bool IsOpen() const { return open_; }
    // Opens with the first enabled item selected.
    void Open(const TConsoleControls& controls);
    void Close() { open_ = false; }

    // Draws the open menu above `bottom` at the screen's right edge.
    void Draw(int bottom, int width, const TConsoleControls& controls);
    // A key while open: arrows move, Enter or blank choose, Escape closes. The
    // chosen action (the menu then closes) or None.
    TConsoleAction Key(int key, const TConsoleControls& controls);
    // A click while open: the item under it when enabled; a click elsewhere closes.
    TConsoleAction Click(int y, int x, const TConsoleControls& controls);

  private:
    struct Item {
        std::string_view caption;  // empty: a separator
        TConsoleAction action;
    };
    static constexpr std::array<Item, 6> kItems = {{
        {"Show", TConsoleAction::Show},
        {"", TConsoleAction::None},
        {"Start", TConsoleAction::Start},
        {"Stop", TConsoleAction::Stop},
        {"", TConsoleAction::None},
        {"Exit", TConsoleAction::Exit},
    }};

    static bool enabled(const Item& item, const TConsoleControls& controls);
    TConsoleAction choose(std::size_t index, const TConsoleControls& controls);
    void move(int step, const TConsoleControls& controls);

    bool open_ = false;
    std::size_t selected_ = 0;
    std::array<TScreenSpan, kItems.size()> spans_{};
};
