#pragma once
// Threads that help a search through its index directories: in the whole
// process never more than one fewer than the processors, shared by every search
// running at once. A search takes what is free when it starts and gives it back
// when it ends; with none free it searches alone. The threads stay for a while
// after their last task, so a search does not pay for starting them.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

class TSearchHelpers {
  public:
    // Takes up to `wanted` helpers.
    explicit TSearchHelpers(std::size_t wanted);
    // Waits for the tasks started through this object, then gives the helpers back.
    ~TSearchHelpers();
    TSearchHelpers(const TSearchHelpers&) = delete;
    TSearchHelpers& operator=(const TSearchHelpers&) = delete;

    std::size_t Count() const { return count_; }

    // Runs `task` on a helper thread, at most Count() of them; false when no
    // thread could be had (the caller does the work itself). The task must not
    // throw.
    bool Start(std::function<void()> task);
    // Waits until every task started has returned.
    void Wait();

  private:
    std::size_t count_ = 0;
    std::size_t started_ = 0;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::size_t running_ = 0;
};
