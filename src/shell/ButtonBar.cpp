#include "shell/ButtonBar.h"

#include <curses.h>

#include <algorithm>
#include <string>

#include "shell/ConsoleColours.h"

namespace {

constexpr std::string_view kNotice[] = {
    "Search gateway of the Mirelund disk catalogue:",
    "every catalogued disk, searchable from any web browser.",
};
// Brackets mark a button that can be pressed, for terminals that show no dimming.
constexpr std::string_view kStartCaption = "[ START ]";
constexpr std::string_view kStopCaption = "[ STOP ]";
constexpr std::string_view kStartDisabled = "  START  ";
constexpr std::string_view kStopDisabled = "  STOP  ";

// Writes `text` at (`y`, `x`) cut at the screen's right edge; the span it took.
TScreenSpan put(int y, int x, std::string_view text, int width, attr_t attributes) {
    const int room = std::max(0, width - x);
    const int n = std::min(room, static_cast<int>(text.size()));
    if (n > 0) {
        attrset(attributes);
        mvaddnstr(y, x, text.data(), n);
    }
    return {y, x, n};
}

}  // namespace

void TButtonBar::Draw(int top, int width, const TConsoleControls& controls) {
    attrset(A_NORMAL);
    mvhline(top, 0, ACS_HLINE, width);
    for (int row = 1; row < kHeight; ++row) {
        move(top + row, 0);
        clrtoeol();
    }

    // Buttons on the right, START left of STOP, on the panel's middle row.
    const int buttonsWidth = static_cast<int>(kStartCaption.size() + 2 + kStopCaption.size());
    const int buttonsColumn = std::max(0, width - buttonsWidth - 2);
    const auto buttonLook = [](bool enabled) -> attr_t {
        return enabled ? (A_REVERSE | A_BOLD) : A_DIM;
    };
    start_ = put(top + 2, buttonsColumn, controls.btnStart ? kStartCaption : kStartDisabled, width,
                 buttonLook(controls.btnStart));
    stop_ =
        put(top + 2, buttonsColumn + static_cast<int>(kStartCaption.size()) + 2,
            controls.btnStop ? kStopCaption : kStopDisabled, width, buttonLook(controls.btnStop));

    // Notice and links on the left, cut before the buttons.
    const int leftWidth = std::max(0, buttonsColumn - 1);
    put(top + 1, 1, kNotice[0], leftWidth, A_NORMAL);
    put(top + 2, 1, kNotice[1], leftWidth, A_NORMAL);
    const attr_t link = ColourPair(EConsoleColour::Link) | A_UNDERLINE;
    web_ = put(top + 3, 1, kWebAddress, leftWidth, link);
    mail_ =
        put(top + 3, 1 + static_cast<int>(kWebAddress.size()) + 3, kMailAddress, leftWidth, link);
    attrset(A_NORMAL);
}

TConsoleAction TButtonBar::Click(int y, int x, const TConsoleControls& controls) const {
    if (start_.Contains(y, x) && controls.btnStart) return TConsoleAction::Start;
    if (stop_.Contains(y, x) && controls.btnStop) return TConsoleAction::Stop;
    if (web_.Contains(y, x)) return TConsoleAction::OpenWeb;
    if (mail_.Contains(y, x)) return TConsoleAction::OpenMail;
    return TConsoleAction::None;
}
