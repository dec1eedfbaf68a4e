/*
 * Runs the full-screen console over curses. Open sets up the terminal, ReadInput drains waiting
 * keys and mouse events into actions, and Draw paints the caption, the status line, the log pane,
 * the button bar, the key help and the popup menu. While the popup menu is open it receives input
 * first; otherwise input goes to the button bar or the log pane view. Draw records what it painted
 * and clears dirty_, so NeedsDraw can tell when another paint is due. OpenLink hands a link to the
 * desktop opener through a shell.
 */
#include "shell/ConsoleScreen.h"

#include <curses.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "shell/ConsoleColours.h"

extern char** environ;

namespace {

constexpr std::string_view kKeyHelp =
    " F2/S Start  F3/T Stop  F9/M Menu  F10/X Exit  Up/Down PgUp/PgDn Home/End Scroll";

// Only these four fields are compared, and a change in any of them makes NeedsDraw ask for a
// repaint.
bool sameControls(const TConsoleControls& a, const TConsoleControls& b) {
    return a.btnStart == b.btnStart && a.btnStop == b.btnStop && a.Start1 == b.Start1 &&
           a.Stop1 == b.Stop1;
}

}  // namespace

std::unique_ptr<TConsoleScreen> TConsoleScreen::Open(const TLogPane& pane) {
    // A null terminal type makes curses use TERM. When that terminal is unknown, newterm fails and
    // no screen object is made, so the private constructor only runs on a set-up terminal.
    if (newterm(nullptr, stdout, stdin) == nullptr) return nullptr;
    return std::unique_ptr<TConsoleScreen>(new TConsoleScreen(pane));
}

TConsoleScreen::TConsoleScreen(const TLogPane& pane) : paneView_(pane) {
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    // With nodelay set, getch returns ERR at once when nothing is waiting, and that ends the loop
    // in ReadInput.
    nodelay(stdscr, TRUE);
    // Holds the wait after a bare Escape to 25 ms, so key sequences that begin with Escape are
    // still recognised without a long pause.
    set_escdelay(25);
    curs_set(0);
    mousemask(BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON3_PRESSED | BUTTON3_CLICKED |
                  BUTTON4_PRESSED | BUTTON5_PRESSED,
              nullptr);
    // An interval of 0 reports presses at once instead of waiting to build clicks, which is why
    // both the PRESSED and the CLICKED bits are handled.
    mouseinterval(0);
    StartConsoleColours();
}

TConsoleScreen::~TConsoleScreen() {
    endwin();
}

std::vector<TConsoleAction> TConsoleScreen::ReadInput(const TConsoleControls& controls) {
    std::vector<TConsoleAction> actions;
    for (int c = getch(); c != ERR; c = getch()) {
        // Any input, even a key nothing handles, forces the next Draw.
        dirty_ = true;
        const TConsoleAction action = c == KEY_MOUSE ? mouse(controls) : key(c, controls);
        if (action != TConsoleAction::None) actions.push_back(action);
    }
    return actions;
}

TConsoleAction TConsoleScreen::key(int c, const TConsoleControls& controls) {
    // While the menu is open it takes every key, so the shortcuts below do nothing then.
    if (menu_.IsOpen()) return menu_.Key(c, controls);
    switch (c) {
        case KEY_F(2):
        case 's':
        case 'S':
            // Start and Stop are issued only when the matching button is enabled; otherwise the
            // key is swallowed.
            return controls.btnStart ? TConsoleAction::Start : TConsoleAction::None;
        case KEY_F(3):
        case 't':
        case 'T':
            return controls.btnStop ? TConsoleAction::Stop : TConsoleAction::None;
        case KEY_F(9):
        case 'm':
        case 'M':
            menu_.Open(controls);
            break;
        case KEY_F(10):
        case 'x':
        case 'X':
            return TConsoleAction::Exit;
        case KEY_UP:
            paneView_.ScrollBy(-1);
            break;
        case KEY_DOWN:
            paneView_.ScrollBy(1);
            break;
        case KEY_PPAGE:
            paneView_.ScrollBy(-paneView_.PageHeight());
            break;
        case KEY_NPAGE:
            paneView_.ScrollBy(paneView_.PageHeight());
            break;
        case KEY_HOME:
            paneView_.ScrollToStart();
            break;
        case KEY_END:
            paneView_.ScrollToEnd();
            break;
        default:
            break;
    }
    return TConsoleAction::None;
}

TConsoleAction TConsoleScreen::mouse(const TConsoleControls& controls) {
    MEVENT event{};
    if (getmouse(&event) != OK) return TConsoleAction::None;
    const mmask_t state = event.bstate;
    // Buttons 4 and 5 are the wheel in curses, and each notch scrolls three rows.
    if (state & BUTTON4_PRESSED) {
        paneView_.ScrollBy(-3);
    } else if (state & BUTTON5_PRESSED) {
        paneView_.ScrollBy(3);
    } else if (state & (BUTTON1_PRESSED | BUTTON1_CLICKED)) {
        // A left click goes to the open menu instead of the button bar under it.
        if (menu_.IsOpen()) return menu_.Click(event.y, event.x, controls);
        return buttonBar_.Click(event.y, event.x, controls);
    } else if (state & (BUTTON3_PRESSED | BUTTON3_CLICKED)) {
        menu_.Open(controls);
    }
    return TConsoleAction::None;
}

bool TConsoleScreen::NeedsDraw(const TConsoleControls& controls, const std::string& status) const {
    // The status text is compared in full, so a change of one uptime second alone triggers a
    // repaint.
    return dirty_ || paneView_.Changed() || !sameControls(controls, drawnControls_) ||
           status != drawnStatus_;
}

void TConsoleScreen::ShowNewest() {
    menu_.Close();
    paneView_.ScrollToEnd();
    dirty_ = true;
}

void TConsoleScreen::Draw(const TConsoleControls& controls, const std::string& status) {
    // From the top, the rows are: caption, status, the log pane, the button bar of
    // TButtonBar::kHeight rows, and the key help on the last row.
    const int height = LINES, width = COLS;
    erase();

    // Caption bar.
    attrset(ColourPair(EConsoleColour::Caption) | A_BOLD | (has_colors() ? 0 : A_REVERSE));
    mvhline(0, 0, ' ', width);
    // Centres the caption: a 20-byte caption on 80 columns starts at column 30, and a caption
    // wider than the screen is cut to the width.
    const int captionColumn = std::max(0, (width - static_cast<int>(kConsoleCaption.size())) / 2);
    mvaddnstr(0, captionColumn, kConsoleCaption.data(),
              std::min(width, static_cast<int>(kConsoleCaption.size())));
    attrset(A_BOLD);
    mvhline(1, 0, ' ', width);
    mvaddnstr(1, 1, status.c_str(),
              std::max(0, std::min(width - 1, static_cast<int>(status.size()))));
    attrset(A_NORMAL);

    // On a terminal too short for every part, the panel top is held at row 2, which leaves the log
    // pane no rows.
    const int panelTop = std::max(2, height - 1 - TButtonBar::kHeight);
    paneView_.Draw(2, panelTop - 2, width);
    buttonBar_.Draw(panelTop, width, controls);

    attrset(A_REVERSE);
    mvhline(height - 1, 0, ' ', width);
    mvaddnstr(height - 1, 0, kKeyHelp.data(), std::min(width, static_cast<int>(kKeyHelp.size())));
    attrset(A_NORMAL);

    // The menu is drawn last so it covers whatever lies beneath it.
    menu_.Draw(panelTop, width, controls);
    refresh();
    // What was just painted becomes the base that NeedsDraw compares against.
    drawnControls_ = controls;
    drawnStatus_ = status;
    dirty_ = false;
}

void OpenLink(const std::string& target) {
    // A shell that starts the opener in the background and ends at once, so the
    // console waits only for the shell and the opener is never left a zombie.
    const char* argv[] = {"/bin/sh",
                          "-c",
                          "command -v xdg-open >/dev/null 2>&1 && "
                          "(xdg-open \"$1\" </dev/null >/dev/null 2>&1 &)",
                          "sh",
                          target.c_str(),
                          nullptr};
    pid_t pid = 0;
    // The target is passed as $1, after the "sh" that fills $0, so it reaches xdg-open as one
    // argument and is never read as shell text. If the shell cannot be started, the link is
    // dropped silently.
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        return;
    }
    int status = 0;
    // Waits for the short-lived shell and retries when a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}
