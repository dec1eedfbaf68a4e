/*
 * Draws a curses popup of kItems and maps keys and clicks to actions. open_, selected_ and spans_
 * are its state. Draw records each item's screen span, which Click then hit-tests, so a click is
 * matched against the last Draw's layout. Whether an item is enabled is recomputed from the
 * controls passed to each call. choose is the single path that returns an action and closes the
 * menu.
 */
#include "shell/PopupMenu.h"

#include <curses.h>

#include <algorithm>
#include <string>

namespace {

constexpr int kInnerWidth = 10;

}  // namespace

// Separators carry None and so are never enabled; Show and Exit fall to the default and always
// are.
bool TPopupMenu::enabled(const Item& item, const TConsoleControls& controls) {
    switch (item.action) {
        case TConsoleAction::Start:
            return controls.Start1;
        case TConsoleAction::Stop:
            return controls.Stop1;
        case TConsoleAction::None:
            return false;
        default:
            return true;
    }
}

void TPopupMenu::Open(const TConsoleControls& controls) {
    open_ = true;
    selected_ = 0;
    while (selected_ < kItems.size() && !enabled(kItems[selected_], controls)) ++selected_;
}

// Steps round the list, skipping items that are not enabled, for at most one full turn; if none
// qualifies, selected_ is left unchanged.
void TPopupMenu::move(int step, const TConsoleControls& controls) {
    const auto n = static_cast<long>(kItems.size());
    long index = static_cast<long>(selected_);
    for (long tries = 0; tries < n; ++tries) {
        // Adding n keeps the left side non-negative for step -1. From Show (0) going up: (0-1+6)%6
        // = 5, Exit.
        index = (index + step + n) % n;
        if (enabled(kItems[static_cast<std::size_t>(index)], controls)) {
            selected_ = static_cast<std::size_t>(index);
            return;
        }
    }
}

TConsoleAction TPopupMenu::choose(std::size_t index, const TConsoleControls& controls) {
    // A disabled or out-of-range index returns None and leaves the menu open.
    if (index >= kItems.size() || !enabled(kItems[index], controls)) return TConsoleAction::None;
    open_ = false;
    return kItems[index].action;
}

void TPopupMenu::Draw(int bottom, int width, const TConsoleControls& controls) {
    if (!open_) return;
    // Six items plus two border rows make 8 rows. With bottom 20, top is 12 and the box fills rows
    // 12 to 19, clamped to row 0 on short screens.
    const int height = static_cast<int>(kItems.size()) + 2;
    const int top = std::max(0, bottom - height);
    // With width 80, left is 66 and the 12-column box ends at column 77, two columns from the
    // edge.
    const int left = std::max(0, width - kInnerWidth - 4);
    attrset(A_NORMAL);
    mvaddch(top, left, ACS_ULCORNER);
    mvhline(top, left + 1, ACS_HLINE, kInnerWidth);
    mvaddch(top, left + kInnerWidth + 1, ACS_URCORNER);
    for (std::size_t i = 0; i < kItems.size(); ++i) {
        const int y = top + 1 + static_cast<int>(i);
        const Item& item = kItems[i];
        attrset(A_NORMAL);
        // Separator rows use tee characters so the rule joins both sides.
        mvaddch(y, left, item.caption.empty() ? ACS_LTEE : ACS_VLINE);
        if (item.caption.empty()) {
            mvhline(y, left + 1, ACS_HLINE, kInnerWidth);
            // The span is reset each draw; even if a click lands on a separator, choose rejects
            // it.
            spans_[i] = {};
        } else {
            std::string text(1, ' ');
            text += item.caption;
            // One leading blank, then the caption, padded or cut to kInnerWidth: "Start" becomes "
            // Start" plus four blanks.
            text.resize(kInnerWidth, ' ');
            attr_t look = enabled(item, controls) ? A_NORMAL : A_DIM;
            // The selection highlight shows only on an enabled item; disabled ones are dimmed.
            if (i == selected_ && enabled(item, controls)) look = A_REVERSE;
            attrset(look);
            mvaddnstr(y, left + 1, text.c_str(), kInnerWidth);
            spans_[i] = {y, left + 1, kInnerWidth};
        }
        attrset(A_NORMAL);
        mvaddch(y, left + kInnerWidth + 1, item.caption.empty() ? ACS_RTEE : ACS_VLINE);
    }
    const int last = top + height - 1;
    mvaddch(last, left, ACS_LLCORNER);
    mvhline(last, left + 1, ACS_HLINE, kInnerWidth);
    mvaddch(last, left + kInnerWidth + 1, ACS_LRCORNER);
}

// Moves and closes return None; a caller can tell a close from a move only through IsOpen.
TConsoleAction TPopupMenu::Key(int key, const TConsoleControls& controls) {
    switch (key) {
        case KEY_UP:
            move(-1, controls);
            break;
        case KEY_DOWN:
            move(1, controls);
            break;
        case '\n':
        case '\r':
        case ' ':
        case KEY_ENTER:
            return choose(selected_, controls);
        // Escape, F9 and 'm' all close without choosing.
        case 27:  // Escape
        case KEY_F(9):
        case 'm':
        case 'M':
            open_ = false;
            break;
        default:
            break;
    }
    return TConsoleAction::None;
}

TConsoleAction TPopupMenu::Click(int y, int x, const TConsoleControls& controls) {
    for (std::size_t i = 0; i < kItems.size(); ++i) {
        // A click on a disabled item returns None here and leaves the menu open.
        if (spans_[i].Contains(y, x)) return choose(i, controls);
    }
    // Only a click outside every item span closes the menu.
    open_ = false;
    return TConsoleAction::None;
}
