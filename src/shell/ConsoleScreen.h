#pragma once
// The full-screen terminal console: caption, status line, log pane, bottom panel
// with the buttons and links, the key help line and the popup menu, over curses.

#include <memory>
#include <string>
#include <vector>

#include "shell/ButtonBar.h"
#include "shell/ConsoleAction.h"
#include "shell/EventLog.h"
#include "shell/LogPaneView.h"
#include "shell/PopupMenu.h"
#include "shell/Tfmproxy.h"

class TConsoleScreen {
  public:
    // Takes over the terminal on stdin and stdout; nullptr when curses does not
    // know the terminal.
    static std::unique_ptr<TConsoleScreen> Open(const TLogPane& pane);
    // Gives the terminal back.
    ~TConsoleScreen();
    TConsoleScreen(const TConsoleScreen&) = delete;
    TConsoleScreen& operator=(const TConsoleScreen&) = delete;

    // Reads every key and mouse event waiting; the actions they ask for, in order.
    std::vector<TConsoleAction> ReadInput(const TConsoleControls& controls);
    // True when something shown changed since the last Draw.
    bool NeedsDraw(const TConsoleControls& controls, const std::string& status) const;
    // `status`: the status line's text (shell/ConsoleStatus.h).
    void Draw(const TConsoleControls& controls, const std::string& status);
    // The menu's Show: closes the menu and brings the newest lines into view.
    void ShowNewest();

  private:
    explicit TConsoleScreen(const TLogPane& pane);
    TConsoleAction key(int key, const TConsoleControls& controls);
    TConsoleAction mouse(const TConsoleControls& controls);

    TLogPaneView paneView_;
    TButtonBar buttonBar_;
    TPopupMenu menu_;
    TConsoleControls drawnControls_;
    std::string drawnStatus_;
    bool dirty_ = true;
};

// Opens `target` (a web address or a mailto: link) with the desktop's handler,
// in the background; does nothing where there is none.
void OpenLink(const std::string& target);
