#pragma once
// The console's bottom panel: the notice and the two link labels on the left,
// the START and STOP buttons on the right.

#include <string_view>

#include "shell/ConsoleAction.h"
#include "shell/Tfmproxy.h"

inline constexpr std::string_view kWebAddress = "http://www.mirelund.example/";
inline constexpr std::string_view kMailAddress = "info@mirelund.example";

class TButtonBar {
  public:
    // Rows the panel takes, its top border included.
    static constexpr int kHeight = 4;

    // Draws the panel into rows [top, top + kHeight) of a screen `width` wide.
    void Draw(int top, int width, const TConsoleControls& controls);
    // The action of a click at (`y`, `x`); None when it hits nothing enabled.
    TConsoleAction Click(int y, int x, const TConsoleControls& controls) const;

  private:
    TScreenSpan start_, stop_, web_, mail_;
};
