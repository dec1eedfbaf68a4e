/*
 * Holds one process-wide sink and, for each cause, the time of its last report passed on, all
 * behind one mutex. While no sink is set, reports are dropped and nothing is remembered.
 */
#include "query/ProblemLog.h"

#include <mutex>
#include <unordered_map>

namespace {

struct TProblemState {
    std::mutex mutex;
    TProblemSink sink;
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> lastReport;
};

// Causes remembered at most; a flood of distinct causes starts afresh.
constexpr std::size_t kMaxCauses = 4096;

TProblemState& state() {
    static TProblemState* instance = new TProblemState;  // outlives every thread
    return *instance;
}

}  // namespace

void SetProblemSink(TProblemSink sink) {
    TProblemState& s = state();
    const std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
}

void ReportProblem(std::string_view cause, const std::string& line, std::chrono::seconds interval) {
    TProblemState& s = state();
    TProblemSink sink;
    {
        const std::lock_guard lock(s.mutex);
        if (!s.sink) return;
        const auto now = std::chrono::steady_clock::now();
        if (s.lastReport.size() >= kMaxCauses) s.lastReport.clear();
        // A new cause goes out at once; a known one goes out only once `interval` has passed since
        // its last report.
        const auto [it, inserted] = s.lastReport.try_emplace(std::string(cause), now);
        if (!inserted) {
            if (now - it->second < interval) return;
            it->second = now;
        }
        sink = s.sink;
    }
    // Called outside the lock, so a slow sink blocks no other reporter, and a sink that reports
    // again cannot deadlock.
    sink(line);
}

void ResetProblemReports() {
    TProblemState& s = state();
    const std::lock_guard lock(s.mutex);
    s.lastReport.clear();
}
