/*
 * Writes lines from any thread to an fd through one background thread that owns the blocking
 * writes. Append adds to TShared::pending under its mutex. The thread swaps the whole buffer out,
 * writes it with the lock released, then loops. TShared is held by shared_ptr in both writer and
 * thread, so a detached thread keeps it alive. A failed write sets broken, after which lines are
 * discarded. Finish waits for the buffer to drain, then sets finishing and joins or detaches the
 * thread.
 */
#include "shell/OutputWriter.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Shared with the writing thread, which may outlive the writer when the output
// never drains.
struct TOutputWriter::TShared {
    const int fd;
    const std::size_t capacity;
    std::mutex mutex;
    std::condition_variable changed;
    std::string pending;
    std::size_t dropped = 0;
    bool writing = false;  // a batch is being written
    bool finishing = false;
    bool broken = false;  // the output refused a write: later lines are discarded
    std::thread thread;

    TShared(int fd, std::size_t capacity) : fd(fd), capacity(capacity) {}

    void run() {
        std::unique_lock lock(mutex);
        std::string batch;
        for (;;) {
            // With finishing set, the thread still writes whatever is pending before returning.
            changed.wait(lock, [&] { return !pending.empty() || finishing; });
            if (pending.empty()) return;
            // The swap hands the buffer over without copying; pending then holds the previous,
            // already written batch, hence the clear.
            batch.swap(pending);
            pending.clear();
            writing = true;
            lock.unlock();
            const bool ok = writeAll(batch);
            lock.lock();
            writing = false;
            if (!ok) {
                broken = true;
                // After a failed write, lines queued during it are discarded too.
                pending.clear();
            }
            // The count is reported only once the buffer is empty, so it follows the lines written
            // before the drops. It bypasses the capacity check.
            if (dropped != 0 && pending.empty() && !broken) {
                pending = "Log: " + std::to_string(dropped) +
                          " lines were not written to stdout while it was blocked\n";
                dropped = 0;
            }
            // Wakes Finish, which waits for an empty buffer with no write in progress.
            changed.notify_all();
        }
    }

    bool writeAll(const std::string& bytes) const {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            // A write may be partial, so the loop continues from `done`. A 0 return or any error
            // but EINTR is a failure.
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
};

TOutputWriter::TOutputWriter(int fd, std::size_t capacity)
    : shared_(std::make_shared<TShared>(fd, capacity)) {
    // The lambda holds its own copy of the pointer, so TShared outlives the writer if the thread
    // is detached.
    shared_->thread = std::thread([shared = shared_] { shared->run(); });
}

TOutputWriter::~TOutputWriter() {
    Finish(std::chrono::milliseconds(200));
}

void TOutputWriter::Append(std::string_view line) {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->broken || shared_->finishing) return;
    // The +1 is the line feed. With capacity 10 and 6 bytes pending, a 3-byte line fits exactly
    // (6+3+1=10); a 4-byte line is dropped and counted.
    if (shared_->pending.size() + line.size() + 1 > shared_->capacity) {
        ++shared_->dropped;
        return;
    }
    // Only an empty-to-non-empty change needs a notify. Otherwise the thread was already woken, or
    // it rechecks pending when its write ends.
    const bool wake = shared_->pending.empty();
    shared_->pending.append(line);
    shared_->pending.push_back('\n');
    if (wake) shared_->changed.notify_all();
}

void TOutputWriter::Finish(std::chrono::milliseconds timeout) {
    std::unique_lock lock(shared_->mutex);
    // Once joined or detached the thread is not joinable, so a second Finish, such as the
    // destructor's, returns here.
    if (!shared_->thread.joinable()) return;
    const bool drained = shared_->changed.wait_for(lock, timeout, [&] {
        // A broken output counts as drained, since nothing more will be written.
        return shared_->broken || (shared_->pending.empty() && !shared_->writing);
    });
    shared_->finishing = true;
    shared_->changed.notify_all();
    lock.unlock();
    if (drained) {
        shared_->thread.join();
    } else {
        // The thread stays blocked in write; its shared_ptr copy keeps TShared alive.
        shared_->thread.detach();
    }
}

std::size_t TOutputWriter::Dropped() const {
    const std::lock_guard lock(shared_->mutex);
    // Reset to 0 when the report line is queued.
    return shared_->dropped;
}
