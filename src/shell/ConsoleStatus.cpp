/*
 * Builds the one-line status text from a TConsoleStatus and adds the uptime only while the service
 * runs.
 */
#include "shell/ConsoleStatus.h"

#include <cstdio>

namespace {

std::string uptimeText(std::chrono::seconds uptime) {
    // A negative uptime counts as zero. For example, 93784 s is 1 day and 02:03:04, shown as "1d
    // 02:03:04"; under a day, the day part is left off.
    const long long total = uptime.count() < 0 ? 0 : uptime.count();
    const long long days = total / 86400;
    char clock[32];
    std::snprintf(clock, sizeof clock, "%02lld:%02lld:%02lld", total % 86400 / 3600,
                  total % 3600 / 60, total % 60);
    return days > 0 ? std::to_string(days) + "d " + clock : clock;
}

const char* stateText(TServiceState state) {
    switch (state) {
        case TServiceState::Running:
            return "running";
        case TServiceState::Failed:
            return "failed";
        case TServiceState::Stopped:
            // Stopped, and any value not listed, falls through to "stopped".
            break;
    }
    return "stopped";
}

}  // namespace

std::string ConsoleStatusText(const TConsoleStatus& status) {
    // A port of 0 is shown as "?".
    std::string text = "*:" + (status.port > 0 ? std::to_string(status.port) : std::string("?"));
    text += "  ";
    text += stateText(status.state);
    if (status.state == TServiceState::Running) text += "  up " + uptimeText(status.uptime);
    text += "  requests " + std::to_string(status.requests);
    text += "  connections " + std::to_string(status.connections);
    return text;
}
