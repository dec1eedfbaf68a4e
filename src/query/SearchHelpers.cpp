/*
 * Lends searches helper threads from one process-wide atomic count, taken when a TSearchHelpers is
 * built and given back when it is destroyed. Tasks go to a shared queue served by detached threads
 * that end after kIdleLife without a task. Each object counts its running tasks under its own
 * mutex, so Wait and the destructor block until they have returned.
 */
#include "query/SearchHelpers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <system_error>
#include <thread>

namespace {

std::atomic<std::size_t>& freeHelpers() {
    static std::atomic<std::size_t> free = [] {
        const std::size_t processors = std::thread::hardware_concurrency();
        // One processor, or a hardware_concurrency of 0, leaves no helpers.
        return processors > 1 ? processors - 1 : std::size_t{0};
    }();
    return free;
}

// How long a helper thread waits for its next task before it ends.
constexpr std::chrono::seconds kIdleLife{2};

// The helper threads: started when a task finds none idle, ended after kIdleLife
// without a task. Never destroyed, so threads still waiting at exit find it.
class THelperThreads {
  public:
    static THelperThreads& Instance() {
        static THelperThreads* const threads = new THelperThreads;
        return *threads;
    }

    bool Run(std::function<void()> task) {
        std::unique_lock lock(mutex_);
        // A new thread is counted as idle before it runs, so the task queued next is matched to
        // it.
        if (idle_ == 0) {
            try {
                std::thread([this] { serve(); }).detach();
            } catch (const std::system_error&) {
                return false;
            }
            ++idle_;
        }
        --idle_;
        tasks_.push_back(std::move(task));
        lock.unlock();
        wake_.notify_one();
        return true;
    }

  private:
    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // False only when kIdleLife passed with the queue still empty; the thread then leaves
            // the idle count and ends.
            if (!wake_.wait_for(lock, kIdleLife, [this] { return !tasks_.empty(); })) {
                --idle_;
                return;
            }
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
            ++idle_;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::size_t idle_ = 0;  // threads waiting, less the tasks handed to them
};

}  // namespace

TSearchHelpers::TSearchHelpers(std::size_t wanted) {
    std::atomic<std::size_t>& free = freeHelpers();
    std::size_t now = free.load();
    std::size_t take = 0;
    // On failure compare_exchange_weak reloads `now` and take is worked out again: with 3 free and
    // 5 wanted, 3 are taken. With none free, no write is tried.
    do {
        take = std::min(now, wanted);
    } while (take > 0 && !free.compare_exchange_weak(now, now - take));
    count_ = take;
}

TSearchHelpers::~TSearchHelpers() {
    Wait();
    if (count_ > 0) freeHelpers().fetch_add(count_);
}

bool TSearchHelpers::Start(std::function<void()> task) {
    if (started_ >= count_) return false;
    {
        const std::lock_guard lock(mutex_);
        // Raised before the task is queued, so Wait cannot see zero while the task is still
        // pending.
        ++running_;
    }
    const bool started = THelperThreads::Instance().Run([this, task = std::move(task)] {
        task();
        const std::lock_guard lock(mutex_);
        if (--running_ == 0) finished_.notify_all();
    });
    if (!started) {
        const std::lock_guard lock(mutex_);
        --running_;
        return false;
    }
    ++started_;
    return true;
}

void TSearchHelpers::Wait() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return running_ == 0; });
}
