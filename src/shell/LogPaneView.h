#pragma once
// The log pane on the terminal: the newest lines, scrolled back on request. A
// line wider than the pane continues on the rows below it (shell/LineWrap.h);
// scrolling goes by rows.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "shell/EventLog.h"

class TLogPaneView {
  public:
    explicit TLogPaneView(const TLogPane& pane) : pane_(pane) {}

    // Draws the pane into rows [top, top + height) of the screen, a scroll bar in
    // the last column.
    void Draw(int top, int height, int width);
    // True when lines arrived or went since the last Draw.
    bool Changed() const { return dirty_ || pane_.Revision() != drawnRevision_; }

    // Scrolls by `rows` (negative: back towards older lines); reaching the end
    // makes the pane follow new lines again.
    void ScrollBy(long rows);
    void ScrollToStart();
    void ScrollToEnd();
    // Rows shown by the last Draw (one page).
    int PageHeight() const { return height_ > 1 ? height_ - 1 : 1; }

  private:
    // The pane's rows at the last drawn width, counted again when lines change.
    std::size_t rowCount() const;
    std::size_t lastFirst() const;
    void countRows(std::size_t textWidth);

    const TLogPane& pane_;
    std::uint64_t drawnRevision_ = 0;
    bool dirty_ = true;
    std::size_t first_ = 0;  // the top row while not following
    bool follow_ = true;
    int height_ = 1;
    std::size_t textWidth_ = 0;
    std::uint64_t countedRevision_ = 0;
    std::vector<std::size_t> rowsBefore_;  // per line: the rows of the lines before it
    std::size_t rows_ = 0;
};
