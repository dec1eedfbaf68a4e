/*
 * Caches reverse-lookup results per address under one mutex, with at most one detached resolver
 * thread that drains a queue of addresses and signals resolved. Find answers from a fresh entry,
 * or queues the address as pending, starts the resolver if none runs, and waits up to
 * options.wait. The resolver ends after kResolverIdleTime without work.
 */
#include "http/PeerNames.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

#include "shell/ClientAddress.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long an idle resolver thread stays for the next lookup.
constexpr std::chrono::seconds kResolverIdleTime{2};

}  // namespace

struct TPeerNames::TState {
    // Name and expires mean something only once pending is false.
    struct TEntry {
        std::string name;
        Clock::time_point expires;
        bool pending = true;
    };

    TState(TResolver r, TPeerNameOptions o) : resolver(std::move(r)), options(o) {}

    const TResolver resolver;
    const TPeerNameOptions options;
    std::mutex mutex;
    std::condition_variable resolved;  // an entry stopped pending
    std::condition_variable queuedMore;
    std::unordered_map<std::string, TEntry> entries;
    std::deque<std::string> queue;
    bool resolverRunning = false;
    bool closing = false;

    // Drops expired entries, and every settled one when that is not enough.
    void trim(Clock::time_point now) {
        // Trimming starts only at the bound and never drops pending entries, so a waiting caller
        // always finds its own.
        if (entries.size() < options.maxEntries) return;
        std::erase_if(entries, [&](const auto& entry) {
            return !entry.second.pending && entry.second.expires <= now;
        });
        if (entries.size() < options.maxEntries) return;
        // When expiry alone frees no room, even fresh settled names go.
        std::erase_if(entries, [](const auto& entry) { return !entry.second.pending; });
    }
};

std::string TPeerNames::SystemResolver(const std::string& address) {
    // An IPv4 address mapped into IPv6 is looked up as the IPv4 address it is.
    const std::optional<std::string> normal = NormalClientAddress(address);
    sockaddr_storage peer{};
    socklen_t length = 0;
    if (!normal || !ClientSocketAddress(*normal, 0, peer, length)) return "";
    char host[NI_MAXHOST] = {};
    // With NI_NAMEREQD, getnameinfo fails instead of giving the numeric address, so an address
    // without a name yields an empty string.
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&peer), length, host, sizeof host, nullptr,
                      0, NI_NAMEREQD) != 0) {
        return "";
    }
    return host;
}

TPeerNames::TPeerNames(TResolver resolver, TPeerNameOptions options)
    : state_(std::make_shared<TState>(std::move(resolver), options)) {}

TPeerNames::~TPeerNames() {
    const std::lock_guard lock(state_->mutex);
    // This only flags and wakes the resolver; a lookup in progress finishes on the thread's own
    // copy of the state.
    state_->closing = true;
    state_->queuedMore.notify_all();
}

void TPeerNames::resolve(std::shared_ptr<TState> state) {
    std::unique_lock lock(state->mutex);
    for (;;) {
        // wait_for is false after the idle time, and an empty queue after a true result means
        // closing. Either way the thread clears resolverRunning under the lock, so the next Find
        // starts a new one.
        if (!state->queuedMore.wait_for(lock, kResolverIdleTime,
                                        [&] { return !state->queue.empty() || state->closing; }) ||
            state->queue.empty()) {
            state->resolverRunning = false;
            return;
        }
        const std::string address = std::move(state->queue.front());
        state->queue.pop_front();
        // The lookup runs unlocked, so Find and Cached callers are not held up by a slow resolver.
        lock.unlock();
        std::string name;
        try {
            name = state->resolver(address);
        } catch (...) {
            // A failed lookup is a missing name.
        }
        lock.lock();
        const auto found = state->entries.find(address);
        if (found != state->entries.end()) {
            found->second.name = std::move(name);
            found->second.pending = false;
            // Names not found are kept for keepNotFound (60 s by default) and found names for
            // keepFound (300 s).
            found->second.expires =
                Clock::now() + (found->second.name.empty() ? state->options.keepNotFound
                                                           : state->options.keepFound);
        }
        state->resolved.notify_all();
    }
}

std::optional<std::string> TPeerNames::Cached(const std::string& address) {
    const std::lock_guard lock(state_->mutex);
    const auto found = state_->entries.find(address);
    if (found == state_->entries.end() || found->second.pending ||
        found->second.expires <= Clock::now()) {
        return std::nullopt;
    }
    return found->second.name;
}

std::string TPeerNames::Find(const std::string& address) {
    TState& state = *state_;
    std::unique_lock lock(state.mutex);
    const Clock::time_point now = Clock::now();
    auto found = state.entries.find(address);
    if (found != state.entries.end() && !found->second.pending && found->second.expires > now) {
        return found->second.name;
    }
    // A pending address is already queued, so only a new or expired one is queued, which keeps one
    // queue slot per address.
    if (found == state.entries.end() || !found->second.pending) {
        // With maxPending addresses waiting (256 by default), a new one gets an empty name at once
        // and nothing is cached.
        if (state.queue.size() >= state.options.maxPending) return "";
        state.trim(now);
        state.entries[address] = TState::TEntry{};
        state.queue.push_back(address);
        state.queuedMore.notify_one();
    }
    if (!state.resolverRunning && !state.queue.empty()) {
        try {
            std::thread(resolve, state_).detach();
            state.resolverRunning = true;
        } catch (...) {
            // No thread now: no name this time; a later call starts one.
        }
    }
    std::string name;
    // On timeout the name stays empty while the lookup goes on and fills the cache for later
    // calls.
    state.resolved.wait_for(lock, state.options.wait, [&] {
        const auto entry = state.entries.find(address);
        if (entry == state.entries.end()) return true;
        if (entry->second.pending) return false;
        name = entry->second.name;
        return true;
    });
    return name;
}
