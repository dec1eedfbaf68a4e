/*
 * Counts the connections being served, in all and per address, under one mutex. It also keeps
 * waiters in key order, which Release wakes once the running count drops below each waiter's cap.
 * WakeBelow wakes at once when the count is already below the cap.
 */
#include "http/ConnectionCount.h"

#include <utility>

std::size_t TConnectionCount::Running() const {
    const std::lock_guard lock(mutex_);
    return running_;
}

std::size_t TConnectionCount::RunningFrom(const std::string& address) const {
    const std::lock_guard lock(mutex_);
    const auto found = perAddress_.find(address);
    return found == perAddress_.end() ? 0 : found->second;
}

std::uint64_t TConnectionCount::Admitted() const {
    const std::lock_guard lock(mutex_);
    return admitted_;
}

bool TConnectionCount::Admit(const std::string& address, std::size_t perAddressLimit) {
    const std::lock_guard lock(mutex_);
    std::size_t& fromAddress = perAddress_[address];
    if (fromAddress >= perAddressLimit) {
        // A zero limit refuses even a new address; the entry just made by operator[] is erased so
        // refused addresses do not pile up.
        if (fromAddress == 0) perAddress_.erase(address);
        return false;
    }
    ++fromAddress;
    ++running_;
    ++admitted_;
    return true;
}

void TConnectionCount::Release(const std::string& address) {
    const std::lock_guard lock(mutex_);
    const auto found = perAddress_.find(address);
    if (found != perAddress_.end() && --found->second == 0) perAddress_.erase(found);
    if (running_ > 0) --running_;
    // Each woken waiter is erased, so a wake runs at most once.
    for (auto waiter = waiters_.begin(); waiter != waiters_.end();) {
        if (running_ < waiter->second.cap) {
            waiter->second.wake();
            waiter = waiters_.erase(waiter);
        } else {
            ++waiter;
        }
    }
}

std::uint64_t TConnectionCount::WakeBelow(std::size_t cap, std::function<void()> wake) {
    const std::lock_guard lock(mutex_);
    // A key is used up even for an immediate wake; cancelling it later finds nothing.
    const std::uint64_t key = nextKey_++;
    if (running_ < cap) {
        wake();
    } else {
        waiters_.emplace(key, TWaiter{cap, std::move(wake)});
    }
    return key;
}

void TConnectionCount::CancelWake(std::uint64_t key) {
    const std::lock_guard lock(mutex_);
    waiters_.erase(key);
}
