/*
 * Draws the pane's lines into a window of rows, wrapping long lines and tracking the scroll
 * position in rows. countRows caches, for each line, the number of rows before it, and rebuilds
 * this only when the width, the pane's revision or its line count changes. Draw uses that table to
 * find the line under the top row. follow_ pins the view to the newest rows; the scroll calls only
 * move first_ and set dirty_, and Draw clamps the position.
 */
#include "shell/LogPaneView.h"

#include <curses.h>

#include <algorithm>
#include <string>

#include "shell/ConsoleColours.h"
#include "shell/LineWrap.h"

namespace {

// Narrow curses shows other bytes as multi-cell escapes, which would break the
// layout; the pane's lines are shown one cell per byte.
std::string printable(std::string_view row, std::size_t width) {
    std::string out(row.substr(0, width));
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        // Control bytes and bytes outside ASCII become '?', and tabs become a blank; padding to
        // the width overwrites whatever the row held before.
        if (u < 0x20 || u >= 0x7F) c = u == '\t' ? ' ' : '?';
    }
    out.resize(width, ' ');
    return out;
}

}  // namespace

void TLogPaneView::countRows(std::size_t textWidth) {
    if (textWidth == textWidth_ && countedRevision_ == pane_.Revision() &&
        rowsBefore_.size() == pane_.LineCount()) {
        return;
    }
    textWidth_ = textWidth;
    countedRevision_ = pane_.Revision();
    rowsBefore_.clear();
    rowsBefore_.reserve(pane_.LineCount());
    rows_ = 0;
    for (const std::string& line : pane_.Lines()) {
        rowsBefore_.push_back(rows_);
        // Lines of 1, 3 and 2 rows give rowsBefore_ {0, 1, 4} and rows_ 6. A line that fits is
        // counted without wrapping it.
        rows_ += line.size() <= textWidth ? 1 : WrapLine(line, textWidth).size();
    }
}

std::size_t TLogPaneView::rowCount() const {
    return rows_;
}

std::size_t TLogPaneView::lastFirst() const {
    const auto height = static_cast<std::size_t>(std::max(height_, 1));
    // With 6 rows and a height of 4, the last top row is 2.
    return rowCount() > height ? rowCount() - height : 0;
}

void TLogPaneView::Draw(int top, int height, int width) {
    // height_ is kept even when nothing can be drawn, so PageHeight and lastFirst follow the
    // latest layout.
    height_ = std::max(height, 1);
    drawnRevision_ = pane_.Revision();
    dirty_ = false;
    if (height <= 0 || width <= 1) return;
    const auto textWidth = static_cast<std::size_t>(width - 1);
    countRows(textWidth);
    // This also pulls first_ back when lines were cleared beneath it.
    if (follow_ || first_ > lastFirst()) first_ = lastFirst();
    if (first_ >= lastFirst()) follow_ = true;

    // The line holding the top row, then rows on from there.
    const auto& lines = pane_.Lines();
    std::size_t line = static_cast<std::size_t>(
        std::upper_bound(rowsBefore_.begin(), rowsBefore_.end(), first_) - rowsBefore_.begin());
    line = line > 0 ? line - 1 : 0;
    std::vector<std::string_view> rows;
    std::size_t skip = lines.empty() ? 0 : first_ - rowsBefore_[line];
    attrset(ColourPair(EConsoleColour::LogPane));
    int row = 0;
    for (; row < height && line < lines.size(); ++line) {
        rows = WrapLine(lines[line], textWidth);
        for (std::size_t i = skip; i < rows.size() && row < height; ++i, ++row) {
            mvaddnstr(top + row, 0, printable(rows[i], textWidth).c_str(),
                      static_cast<int>(textWidth));
        }
        skip = 0;
    }
    for (; row < height; ++row) {
        mvaddnstr(top + row, 0, std::string(textWidth, ' ').c_str(), static_cast<int>(textWidth));
    }

    // Scroll bar: a track with a thumb where the shown rows sit among all rows.
    const std::size_t count = rowCount();
    int thumbTop = 0, thumbHeight = height;
    if (count > static_cast<std::size_t>(height)) {
        thumbHeight =
            std::max(1, static_cast<int>(static_cast<std::size_t>(height) * height / count));
        thumbTop = static_cast<int>(first_ * static_cast<std::size_t>(height - thumbHeight) /
                                    std::max<std::size_t>(lastFirst(), 1));
    }
    attrset(A_NORMAL);
    for (int r = 0; r < height; ++r) {
        const bool thumb = r >= thumbTop && r < thumbTop + thumbHeight;
        mvaddch(top + r, width - 1, thumb ? ACS_CKBOARD : ACS_VLINE);
    }
}

void TLogPaneView::ScrollBy(long rows) {
    const std::size_t last = lastFirst();
    // While following, first_ may be stale, so scrolling starts from the end.
    if (follow_) first_ = last;
    if (rows < 0) {
        const auto back = static_cast<std::size_t>(-rows);
        first_ = first_ > back ? first_ - back : 0;
    } else {
        first_ = std::min(last, first_ + static_cast<std::size_t>(rows));
    }
    follow_ = first_ >= last;
    dirty_ = true;
}

void TLogPaneView::ScrollToStart() {
    first_ = 0;
    // Following resumes only when every row already fits.
    follow_ = lastFirst() == 0;
    dirty_ = true;
}

void TLogPaneView::ScrollToEnd() {
    // The position is left to Draw, which moves first_ to the end.
    follow_ = true;
    dirty_ = true;
}
