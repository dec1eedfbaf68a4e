#pragma once
// Client texts (request path, query, peer name) in event-log lines: control
// characters become \xHH, so a client cannot break a line or forge a record.

#include <string>
#include <string_view>

// Bytes 00-1F and 7F as "\x" and two upper-case hexadecimal digits; every other
// byte unchanged.
std::string EscapeForLog(std::string_view text);
