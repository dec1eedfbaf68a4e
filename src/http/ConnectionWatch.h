#pragma once
// Watching a connection while its answer is being built, so a search whose client
// has gone can be cancelled.

#include <atomic>
#include <cstdint>
#include <memory>

class TConnectionWatch {
  public:
    virtual ~TConnectionWatch() = default;
    // Raises `gone` once the connection `handle` fails or is reset, and, when
    // `endCounts`, once the client ends its sending side (EOF), which a client
    // waiting for its answer does not do. Returns the key for Unwatch.
    virtual std::uint64_t Watch(int handle, std::shared_ptr<std::atomic<bool>> gone,
                                bool endCounts) = 0;
    // Ends the watch; call it before the connection is closed.
    virtual void Unwatch(std::uint64_t key) = 0;
};
