#pragma once
// Headless console lines to stdout, written by a thread of their own, so that a
// stdout nobody reads (a pipe left full) never blocks the main thread and, through
// it, the requests. Lines wait in a bounded buffer; when it is full, further
// lines are dropped and counted, and once the output drains a line says how many.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>

class TOutputWriter {
  public:
    static constexpr std::size_t kDefaultCapacity = 4 * 1024 * 1024;

    explicit TOutputWriter(int fd, std::size_t capacity = kDefaultCapacity);
    // Finishes with a short wait (see Finish).
    ~TOutputWriter();
    TOutputWriter(const TOutputWriter&) = delete;
    TOutputWriter& operator=(const TOutputWriter&) = delete;

    // Queues `line` and a line feed; never blocks on the output.
    void Append(std::string_view line);
    // Waits up to `timeout` for everything queued to be written, then ends the
    // writing thread (left behind, detached, when the output stays blocked).
    void Finish(std::chrono::milliseconds timeout);
    // Lines dropped since the last report of them.
    std::size_t Dropped() const;

  private:
    struct TShared;
    std::shared_ptr<TShared> shared_;
};
