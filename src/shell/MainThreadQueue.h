#pragma once
// Hands calls from worker threads to the main thread and blocks each caller
// until its call has run there. The main thread's loop waits on WakeFd() and
// runs everything queued at each wake; each caller is released as soon as its
// own call is done.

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
    // The thread that creates the queue is its main thread.
    TMainThreadQueue();
    ~TMainThreadQueue();
    TMainThreadQueue(const TMainThreadQueue&) = delete;
    TMainThreadQueue& operator=(const TMainThreadQueue&) = delete;

    // Queues `call` for the main thread and waits until it has run; an exception
    // it throws is rethrown here. On the main thread itself it runs at once. Once
    // the queue is closed, returns at once without running it.
    void Call(const std::function<void()>& call);

    // Main thread: runs every call queued so far, in arrival order, and returns how
    // many ran.
    std::size_t Drain();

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

    static void release(Pending& pending);

    std::mutex mutex_;
    std::deque<Pending*> queue_;
    bool closed_ = false;
    bool signalled_ = false;
    int wakeFd_ = -1;
    const std::thread::id mainThread_ = std::this_thread::get_id();
    std::vector<Pending*> batch_;  // main thread only
};
