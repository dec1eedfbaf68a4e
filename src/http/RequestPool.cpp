/*
 * Runs posted jobs on detached workers that share one TState through shared_ptr, with every
 * counter under its mutex. Post queues a job and starts a thread only when fewer threads are idle
 * than jobs are queued. Each worker takes jobs in order and runs them unlocked, ending after
 * idleTime without work. Finish sets finishing and waits on ended until no thread and no job is
 * left.
 */
#include "http/RequestPool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

struct TRequestPool::TState {
    TState(std::size_t m, std::chrono::milliseconds i) : maxThreads(m), idleTime(i) {}

    const std::size_t maxThreads;
    const std::chrono::milliseconds idleTime;
    mutable std::mutex mutex;
    std::condition_variable queued;  // a job was queued, or the pool finishes
    std::condition_variable ended;   // a thread ended
    std::deque<std::function<void()>> jobs;
    std::size_t threads = 0;
    std::size_t idle = 0;
    std::size_t running = 0;
    bool finishing = false;

    // Under the lock: a thread for the queued jobs when none is free.
    void startThreadIfNeeded(const std::shared_ptr<TState>& self) {
        // Example: with two threads idle and two jobs queued, none starts; a third job starts one
        // if threads is below maxThreads.
        if (idle >= jobs.size() || threads >= maxThreads) return;
        try {
            std::thread(work, self).detach();
            ++threads;
        } catch (...) {
            // No thread now: the running ones take the job, or the next Post retries.
        }
    }
};

TRequestPool::TRequestPool(std::size_t maxThreads, std::chrono::milliseconds idleTime)
    : state_(std::make_shared<TState>(maxThreads == 0 ? 1 : maxThreads, idleTime)) {}

TRequestPool::~TRequestPool() {
    Finish();
}

void TRequestPool::Post(std::function<void()> job) {
    const std::lock_guard lock(state_->mutex);
    state_->jobs.push_back(std::move(job));
    state_->startThreadIfNeeded(state_);
    state_->queued.notify_one();
}

std::size_t TRequestPool::Busy() const {
    const std::lock_guard lock(state_->mutex);
    return state_->jobs.size() + state_->running;
}

void TRequestPool::Finish() {
    std::unique_lock lock(state_->mutex);
    state_->finishing = true;
    // Jobs may be queued with no thread left after a failed start; one is started here so the wait
    // below can end.
    state_->startThreadIfNeeded(state_);
    state_->queued.notify_all();
    state_->ended.wait(lock, [&] { return state_->threads == 0 && state_->jobs.empty(); });
}

void TRequestPool::work(std::shared_ptr<TState> state) {
    std::unique_lock lock(state->mutex);
    for (;;) {
        ++state->idle;
        const bool gotWork = state->queued.wait_for(
            lock, state->idleTime, [&] { return !state->jobs.empty() || state->finishing; });
        --state->idle;
        // A thread ends on timeout, or when finishing finds the queue empty; while jobs remain, it
        // keeps taking them.
        if (!gotWork || state->jobs.empty()) break;
        std::function<void()> job = std::move(state->jobs.front());
        state->jobs.pop_front();
        ++state->running;
        lock.unlock();
        job();
        // The job is destroyed before the lock is retaken, so whatever it captured is released
        // unlocked.
        job = nullptr;
        lock.lock();
        --state->running;
    }
    --state->threads;
    // Jobs queued while no thread could be started.
    state->startThreadIfNeeded(state);
    state->ended.notify_all();
}
