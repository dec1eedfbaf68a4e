#pragma once
// The connections the process serves at once, in all and per client address:
// one count for every acceptor of the process, so connections of an acceptor
// that was stopped still count against the cap of the next.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

class TConnectionCount {
  public:
    // Connections being served, from accept to close.
    std::size_t Running() const;
    std::size_t RunningFrom(const std::string& address) const;
    // Connections admitted since this count was made.
    std::uint64_t Admitted() const;

    // Counts a new connection from `address`, unless that address already has
    // `perAddressLimit` connections being served.
    bool Admit(const std::string& address, std::size_t perAddressLimit);
    // The connection from `address` has been closed.
    void Release(const std::string& address);

    // Calls `wake` once, from the releasing thread, when a connection is released
    // and Running() is below `cap`; returns a key for CancelWake. `wake` must be
    // quick (it runs under the count's lock).
    std::uint64_t WakeBelow(std::size_t cap, std::function<void()> wake);
    // After this returns, the wake of `key` is not running and will not run.
    void CancelWake(std::uint64_t key);

  private:
    struct TWaiter {
        std::size_t cap;
        std::function<void()> wake;
    };
    mutable std::mutex mutex_;
    std::size_t running_ = 0;
    std::uint64_t admitted_ = 0;
    std::unordered_map<std::string, std::size_t> perAddress_;
    std::map<std::uint64_t, TWaiter> waiters_;
    std::uint64_t nextKey_ = 1;
};
