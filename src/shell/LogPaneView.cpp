#include "shell/LogPaneView.h"

#include <curses.h>

#include <algorithm>
#include <string>

namespace {

// Narrow curses shows other bytes as multi-cell escapes, which would break the
// layout; the pane's lines are shown one cell per byte.
std::string printable(const std::string& line, int width) {
    std::string out = line.substr(0, static_cast<std::size_t>(std::max(width, 0)));
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F) c = u == '\t' ? ' ' : '?';
    }
    return out;
}

}  // namespace

std::size_t TLogPaneView::lastFirst() const {
    const std::size_t count = pane_.LineCount();
    const auto rows = static_cast<std::size_t>(std::max(height_, 1));
    return count > rows ? count - rows : 0;
}

void TLogPaneView::Draw(int top, int height, int width) {
    height_ = std::max(height, 1);
    drawnRevision_ = pane_.Revision();
    dirty_ = false;
    if (height <= 0 || width <= 1) return;
    if (follow_ || first_ > lastFirst()) first_ = lastFirst();
    if (first_ >= lastFirst()) follow_ = true;

    const auto& lines = pane_.Lines();
    const int textWidth = width - 1;
    attrset(COLOR_PAIR(1));
    for (int row = 0; row < height; ++row) {
        move(top + row, 0);
        const std::size_t index = first_ + static_cast<std::size_t>(row);
        std::string text = index < lines.size() ? printable(lines[index], textWidth) : "";
        text.resize(static_cast<std::size_t>(textWidth), ' ');
        addnstr(text.c_str(), textWidth);
    }

    // Scroll bar: a track with a thumb where the shown lines sit among all lines.
    const std::size_t count = lines.size();
    int thumbTop = 0, thumbHeight = height;
    if (count > static_cast<std::size_t>(height)) {
        thumbHeight =
            std::max(1, static_cast<int>(static_cast<std::size_t>(height) * height / count));
        thumbTop = static_cast<int>(first_ * static_cast<std::size_t>(height - thumbHeight) /
                                    std::max<std::size_t>(lastFirst(), 1));
    }
    attrset(A_NORMAL);
    for (int row = 0; row < height; ++row) {
        const bool thumb = row >= thumbTop && row < thumbTop + thumbHeight;
        mvaddch(top + row, width - 1, thumb ? '#' : '|');
    }
}

void TLogPaneView::ScrollBy(long lines) {
    const std::size_t last = lastFirst();
    if (follow_) first_ = last;
    if (lines < 0) {
        const auto back = static_cast<std::size_t>(-lines);
        first_ = first_ > back ? first_ - back : 0;
    } else {
        first_ = std::min(last, first_ + static_cast<std::size_t>(lines));
    }
    follow_ = first_ >= last;
    dirty_ = true;
}

void TLogPaneView::ScrollToStart() {
    first_ = 0;
    follow_ = lastFirst() == 0;
    dirty_ = true;
}

void TLogPaneView::ScrollToEnd() {
    follow_ = true;
    dirty_ = true;
}
