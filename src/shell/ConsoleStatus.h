#pragma once
// The console's status line: where the service listens, whether it runs, for how
// long, the requests it has taken and the connections open now.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

enum class TServiceState { Stopped, Running, Failed };

struct TConsoleStatus {
    int port = 0;  // 0: a port the system picked
    TServiceState state = TServiceState::Stopped;
    std::chrono::seconds uptime{0};  // since the latest start; Running only
    std::uint64_t requests = 0;      // connections taken since the program started
    std::size_t connections = 0;     // open now, of every start
};

// "*:8080  running  up 1d 02:03:04  requests 12  connections 3"; the uptime only
// while running.
std::string ConsoleStatusText(const TConsoleStatus& status);
