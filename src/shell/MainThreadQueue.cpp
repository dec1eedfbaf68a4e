/*
 * Hands calls from worker threads to the thread that built the queue. Call queues an Entry
 * pointing at a Pending on its own stack and waits on that Pending. Post moves its function into
 * the Entry and waits only while postCapacity_ posted entries are outstanding. Both push onto
 * queue_ under mutex_, and signal writes the eventfd once until Drain clears signalled_. Drain
 * moves queue_ into batch_ under the lock, then runs the batch unlocked between the batch hooks,
 * releasing each waiter after its call.
 */
#include "shell/MainThreadQueue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <utility>

// A capacity of 0 becomes 1; otherwise Post's wait, which needs postedWaiting_ < postCapacity_,
// could never end.
TMainThreadQueue::TMainThreadQueue(std::size_t postCapacity)
    : postCapacity_(postCapacity == 0 ? 1 : postCapacity),
      wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wakeFd_ < 0) throw std::runtime_error("eventfd failed");
}

TMainThreadQueue::~TMainThreadQueue() {
    ::close(wakeFd_);
}

void TMainThreadQueue::Call(const std::function<void()>& call) {
    // Only this thread drains, so queuing here and waiting would never return; the call runs in
    // place instead.
    if (std::this_thread::get_id() == mainThread_) {
        if (!closed_) call();
        return;
    }
    // The queue keeps only this Pending's address, so this frame must stay alive until release
    // sets done, whether from Drain or from Close.
    Pending pending;
    pending.call = &call;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        queue_.push_back(Entry{&pending, {}});
        signal();
    }
    std::unique_lock lock(pending.mutex);
    // done is set after the call has run, or by Close without running it, in which case error
    // stays empty and Call returns normally.
    pending.doneChanged.wait(lock, [&] { return pending.done; });
    lock.unlock();
    if (pending.error) std::rethrow_exception(pending.error);
}

void TMainThreadQueue::Post(std::function<void()> call) {
    if (std::this_thread::get_id() == mainThread_) {
        if (!closed_) {
            try {
                call();
            } catch (...) {
            }
        }
        return;
    }
    std::unique_lock lock(mutex_);
    // Only posted entries count, and Drain resets the count once it takes them. With the default
    // 8192, a 8193rd Post before the next drain waits here.
    roomForPosts_.wait(lock, [this] { return closed_ || postedWaiting_ < postCapacity_; });
    if (closed_) return;
    queue_.push_back(Entry{nullptr, std::move(call)});
    ++postedWaiting_;
    signal();
}

void TMainThreadQueue::signal() {
    // Runs under mutex_. While signalled_ is set, a wake is already pending and the next Drain
    // will take this entry too.
    if (signalled_) return;
    // One wake per batch: the loop drains everything that arrives before it
    // clears the flag.
    signalled_ = true;
    const std::uint64_t one = 1;
    // An eventfd write adds 1 to its counter; only EINTR is retried.
    while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void TMainThreadQueue::release(Pending& pending) {
    // Notified under the call's own lock: its caller cannot return and free it
    // before the lock is released, and releasing is the last touch.
    std::lock_guard lock(pending.mutex);
    pending.done = true;
    pending.doneChanged.notify_one();
}

std::size_t TMainThreadQueue::Drain() {
    {
        std::lock_guard lock(mutex_);
        // Entries are moved out under the lock so callers can keep queuing while the batch runs;
        // those go to the next drain.
        batch_.assign(std::make_move_iterator(queue_.begin()),
                      std::make_move_iterator(queue_.end()));
        queue_.clear();
        // Clearing the flag and emptying the counter under the same lock as signal means any entry
        // pushed after this writes a fresh wake. The fd is nonblocking, so reading a zero counter
        // (e.g. from Close) returns instead of blocking.
        signalled_ = false;
        std::uint64_t count = 0;
        while (::read(wakeFd_, &count, sizeof count) < 0 && errno == EINTR) {
        }
        if (postedWaiting_ != 0) {
            postedWaiting_ = 0;
            roomForPosts_.notify_all();
        }
    }
    // The hooks run only around a non-empty batch.
    if (!batch_.empty() && batchBegin_) batchBegin_();
    for (Entry& entry : batch_) {
        if (entry.pending == nullptr) {
            try {
                entry.posted();
            } catch (...) {
            }
            continue;
        }
        try {
            (*entry.pending->call)();
        } catch (...) {
            entry.pending->error = std::current_exception();
        }
        // This follows the call and any captured error; it is the last use of that Pending.
        release(*entry.pending);
    }
    const std::size_t ran = batch_.size();
    batch_.clear();
    if (ran != 0 && batchEnd_) batchEnd_();
    return ran;
}

void TMainThreadQueue::SetBatchCalls(std::function<void()> begin, std::function<void()> end) {
    batchBegin_ = std::move(begin);
    batchEnd_ = std::move(end);
}

void TMainThreadQueue::Close() {
    // Calls run by a batch may queue more, so draining repeats until a pass runs nothing.
    while (Drain() != 0) {
    }
    std::lock_guard lock(mutex_);
    closed_ = true;
    // Anyone who queued between the last drain and now is let go unserved.
    for (Entry& entry : queue_) {
        // These callers are woken without their calls running; queued posts are dropped with the
        // clear.
        if (entry.pending != nullptr) release(*entry.pending);
    }
    queue_.clear();
    postedWaiting_ = 0;
    // Posts blocked waiting for room wake, see closed_ and return.
    roomForPosts_.notify_all();
}
