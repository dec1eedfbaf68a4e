#pragma once
// Host names of client addresses for the log lines, by reverse lookup, without
// ever holding up an answer for long: names (and the lack of one) are kept for a
// while per address; lookups run on a resolver thread of their own, and a caller
// waits for one only a short time, after which the name is empty (the lookup
// goes on and fills the cache for the next connection from that address).

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct TPeerNameOptions {
    std::chrono::milliseconds wait{200};
    std::chrono::seconds keepFound{300};
    std::chrono::seconds keepNotFound{60};
    std::size_t maxEntries = 4096;
    // Addresses waiting for the resolver; beyond this a new one gets no name.
    std::size_t maxPending = 256;
};

class TPeerNames {
  public:
    // The host name of a client address (IPv4 or IPv6 text); empty when it has none.
    using TResolver = std::function<std::string(const std::string& address)>;

    // The system's reverse lookup (getnameinfo with NI_NAMEREQD).
    static std::string SystemResolver(const std::string& address);

    explicit TPeerNames(TResolver resolver = SystemResolver, TPeerNameOptions options = {});
    ~TPeerNames();
    TPeerNames(const TPeerNames&) = delete;
    TPeerNames& operator=(const TPeerNames&) = delete;

    // The name of `address`: from the cache, or looked up within the wait.
    std::string Find(const std::string& address);
    // The name of `address` when the cache holds it (empty: it has none); never
    // waits, starts no lookup.
    std::optional<std::string> Cached(const std::string& address);

  private:
    struct TState;
    static void resolve(std::shared_ptr<TState> state);

    // Shared with the resolver thread, which may outlive this object while a
    // lookup that cannot be cancelled finishes.
    std::shared_ptr<TState> state_;
};
