#pragma once
// Bounds on one search, checked by the engine between indexes and while it
// collects candidates: a deadline after which it ends with the hits found so far,
// and a flag the serving side raises when the client has gone.

#include <atomic>
#include <chrono>
#include <memory>

struct TSearchControl {
    using Clock = std::chrono::steady_clock;

    Clock::time_point deadline = Clock::time_point::max();
    // Raised from another thread; none means the search cannot be cancelled.
    std::shared_ptr<const std::atomic<bool>> cancelled;

    bool Cancelled() const { return cancelled && cancelled->load(std::memory_order_relaxed); }
    bool PastDeadline() const {
        return deadline != Clock::time_point::max() && Clock::now() >= deadline;
    }
    bool ShouldStop() const { return Cancelled() || PastDeadline(); }
};
