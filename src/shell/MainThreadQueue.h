#pragma once
// Hands calls from worker threads to the main thread. Call blocks its caller
// until the call has run there; Post queues a call and returns (log lines, which
// must not make a request wait on the main thread). Both go into one queue, so
// calls run in the order they were handed over. The main thread's loop waits on
// WakeFd() and runs everything queued at each wake.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TMainThreadQueue {
  public:
    // The thread that creates the queue is its main thread. At most `postCapacity`
    // posted calls wait at once.
    explicit TMainThreadQueue(std::size_t postCapacity = kPostCapacity);
    ~TMainThreadQueue();
    TMainThreadQueue(const TMainThreadQueue&) = delete;
    TMainThreadQueue& operator=(const TMainThreadQueue&) = delete;

    // Queues `call` for the main thread and waits until it has run; an exception
    // it throws is rethrown here. On the main thread itself it runs at once. Once
    // the queue is closed, returns at once without running it.
    void Call(const std::function<void()>& call);

    // Queues `call` for the main thread and returns without waiting for it; on the
    // main thread itself it runs at once. When the capacity of posted calls is reached, the
    // caller waits for room (nothing is dropped). After Close, does nothing. An
    // exception `call` throws is dropped.
    void Post(std::function<void()> call);

    // Posted calls that may wait at once before Post blocks.
    static constexpr std::size_t kPostCapacity = 8192;

    // Main thread: runs every call queued so far, in arrival order, and returns how
    // many ran.
    std::size_t Drain();
    // Run on the main thread before and after each batch Drain runs (the event
    // log writes a batch's file records at once). Set before other threads post.
    void SetBatchCalls(std::function<void()> begin, std::function<void()> end);

    // Readable while calls are waiting (an eventfd); for poll().
    int WakeFd() const { return wakeFd_; }

    // Main thread, when its loop ends: runs what is queued, then turns every later
    // Call into a no-op, so threads still running never wait for a loop that is gone.
    void Close();

  private:
    // One waiting call, on its caller's stack. Its own lock keeps the main thread's
    // completions off the queue's lock, which the callers contend for.
    struct Pending {
        const std::function<void()>* call;
        std::exception_ptr error;
        std::mutex mutex;
        bool done = false;
        std::condition_variable doneChanged;
    };

    // A queued call: a caller waiting on `pending`, or a posted call owned here.
    struct Entry {
        Pending* pending = nullptr;
        std::function<void()> posted;
    };

    static void release(Pending& pending);
    // Under mutex_: wakes the main thread once per batch.
    void signal();

    std::mutex mutex_;
    std::condition_variable roomForPosts_;
    std::deque<Entry> queue_;
    std::size_t postedWaiting_ = 0;
    const std::size_t postCapacity_;
    bool closed_ = false;
    bool signalled_ = false;
    int wakeFd_ = -1;
    const std::thread::id mainThread_ = std::this_thread::get_id();
    std::vector<Entry> batch_;  // main thread only
    std::function<void()> batchBegin_;
    std::function<void()> batchEnd_;
};
