// Texts the terminal console shows: the status line and long log lines cut into rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/ConsoleStatus.h"
#include "shell/LineWrap.h"

namespace {

using namespace std::chrono_literals;

TEST(ConsoleStatus, StateUptimeAndCounts) {
    struct Case {
        TConsoleStatus status;
        const char* text;
    };
    const Case cases[] = {
        {{8080, TServiceState::Running, 65s, 12, 3},
         "*:8080  running  up 00:01:05  requests 12  connections 3"},
        {{80, TServiceState::Running, 86400s + 2 * 3600s + 3 * 60s + 4s, 0, 0},
         "*:80  running  up 1d 02:03:04  requests 0  connections 0"},
        {{80, TServiceState::Running, -5s, 0, 0},
         "*:80  running  up 00:00:00  requests 0  connections 0"},
        {{80, TServiceState::Stopped, 99s, 7, 1}, "*:80  stopped  requests 7  connections 1"},
        {{0, TServiceState::Failed, 99s, 0, 0}, "*:?  failed  requests 0  connections 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(ConsoleStatusText(c.status), c.text);
}

TEST(LineWrap, RowsBreakAtABlankOrAtTheWidth) {
    using Rows = std::vector<std::string_view>;
    struct Case {
        std::string line;
        std::size_t width;
        Rows rows;
    };
    const Case cases[] = {
        {"", 10, {""}},
        {"short", 10, {"short"}},
        {"exactly10!", 10, {"exactly10!"}},
        {"Connect: socket [7]  IP 10.0.0.1", 16, {"Connect: socket", "[7]  IP 10.0.0.1"}},
        {"abcdefghijKLM", 5, {"abcde", "fghij", "KLM"}},  // no blank: cut at the width
        {"abcde fghij", 5, {"abcde", "fghij"}},           // the blank just after the row
        {" abcdefgh", 4, {" abc", "defg", "h"}},          // a leading blank ends no row
        {"a b", 0, {"a", "b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WrapLine(c.line, c.width), c.rows) << c.line << " / " << c.width;
        // Nothing but the blanks at the breaks is lost.
        std::size_t kept = 0;
        for (std::string_view row : WrapLine(c.line, c.width)) {
            EXPECT_LE(row.size(), std::max<std::size_t>(c.width, 1));
            kept += row.size();
        }
        EXPECT_LE(c.line.size() - kept, c.rows.size() - 1);
    }
}

}  // namespace
