#pragma once
// The request threads: a bounded set of threads that run the jobs handed to them
// in order. Threads start when work comes and no thread is free, up to the
// bound, and end after a short idle time, so an idle gateway holds none.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

class TRequestPool {
  public:
    explicit TRequestPool(std::size_t maxThreads,
                          std::chrono::milliseconds idleTime = std::chrono::seconds(2));
    // Finish().
    ~TRequestPool();
    TRequestPool(const TRequestPool&) = delete;
    TRequestPool& operator=(const TRequestPool&) = delete;

    // Queues `job`; never blocks. A job must not throw.
    void Post(std::function<void()> job);
    // Jobs queued or running.
    std::size_t Busy() const;
    // Waits until every job has run and every thread has ended.
    void Finish();

  private:
    struct TState;
    static void work(std::shared_ptr<TState> state);

    std::shared_ptr<TState> state_;
};
