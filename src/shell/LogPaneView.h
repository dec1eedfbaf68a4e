#pragma once
// The log pane on the terminal: the newest lines, scrolled back on request.

#include <cstddef>
#include <cstdint>

#include "shell/EventLog.h"

class TLogPaneView {
  public:
    explicit TLogPaneView(const TLogPane& pane) : pane_(pane) {}

    // Draws the pane into rows [top, top + height) of the screen, a scroll bar in
    // the last column.
    void Draw(int top, int height, int width);
    // True when lines arrived or went since the last Draw.
    bool Changed() const { return dirty_ || pane_.Revision() != drawnRevision_; }

    // Scrolls by `lines` (negative: back towards older lines); reaching the end
    // makes the pane follow new lines again.
    void ScrollBy(long lines);
    void ScrollToStart();
    void ScrollToEnd();
    // Rows shown by the last Draw (one page).
    int PageHeight() const { return height_ > 1 ? height_ - 1 : 1; }

  private:
    std::size_t lastFirst() const;

    const TLogPane& pane_;
    std::uint64_t drawnRevision_ = 0;
    bool dirty_ = true;
    std::size_t first_ = 0;  // index of the top line while not following
    bool follow_ = true;
    int height_ = 1;
};
