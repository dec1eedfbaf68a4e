#pragma once
// Client texts (request path, query, peer name) in event-log lines: control
// characters become \xHH, so a client cannot break a line, forge a record or
// send a terminal control sequence to the console.

#include <string>
#include <string_view>

// Bytes 00-1F and 7F, and both bytes of a UTF-8 C1 control (C2 80 to C2 9F,
// U+0080-U+009F), as "\x" and two upper-case hexadecimal digits; every other byte
// unchanged.
std::string EscapeForLog(std::string_view text);
