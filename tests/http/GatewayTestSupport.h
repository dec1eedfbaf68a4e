#pragma once
// In-process gateway tests: a host that records log lines, a free loopback port
// and a minimal HTTP client over plain sockets.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "http/GatewayHost.h"

class TRecordingHost : public TGatewayHost {
  public:
    void ConsoleLog(const std::string& message) override {
        const std::lock_guard lock(mutex_);
        console_.push_back(message);
        changed_.notify_all();
    }
    void RequestLog(const std::string& message, bool logEnabled) override {
        const std::lock_guard lock(mutex_);
        request_.push_back(message);
        requestLogEnabled_.push_back(logEnabled);
    }
    bool IsAddressAllowed(const std::string& address) override {
        const std::lock_guard lock(mutex_);
        asked_.push_back(address);
        return allowed_.count(address) != 0;
    }

    void Allow(const std::string& address) {
        const std::lock_guard lock(mutex_);
        allowed_.insert(address);
    }
    std::vector<std::string> ConsoleLines() const {
        const std::lock_guard lock(mutex_);
        return console_;
    }
    std::vector<std::string> RequestLines() const {
        const std::lock_guard lock(mutex_);
        return request_;
    }
    std::vector<bool> RequestLogEnabled() const {
        const std::lock_guard lock(mutex_);
        return requestLogEnabled_;
    }
    std::vector<std::string> AskedAddresses() const {
        const std::lock_guard lock(mutex_);
        return asked_;
    }
    void ClearRequestLines() {
        const std::lock_guard lock(mutex_);
        request_.clear();
        requestLogEnabled_.clear();
    }
    // Waits (bounded) until the console log holds `count` lines that begin with
    // `prefix`.
    bool WaitForConsoleLine(std::string_view prefix, std::size_t count = 1,
                            std::chrono::seconds bound = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] {
            std::size_t found = 0;
            for (const std::string& line : console_) found += line.starts_with(prefix);
            return found >= count;
        });
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> console_;
    std::vector<std::string> request_;
    std::vector<bool> requestLogEnabled_;
    std::vector<std::string> asked_;
    std::set<std::string> allowed_;
};

// A TCP port on 127.0.0.1 that was free a moment ago. Probed on every address,
// as the gateway binds it: a port that a client bound to another loopback
// address still holds (in TIME_WAIT) would refuse the gateway's bind.
inline int FreeLoopbackPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

// A connected client socket, or -1. Receives give up after `timeout`, so a
// broken server fails a test instead of hanging it.
inline int ConnectLoopback(int port, std::chrono::seconds timeout = std::chrono::seconds(20)) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count());
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline void SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// Everything the server sends until it closes (or the receive time-out passes).
inline std::string ReceiveAll(int fd) {
    std::string received;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) return received;
        received.append(buffer, static_cast<std::size_t>(got));
    }
}

// One request, sent in the given pieces, and the whole answer. No pieces: the
// client closes its sending side at once.
inline std::string Exchange(int port, const std::vector<std::string>& pieces) {
    const int fd = ConnectLoopback(port);
    if (fd < 0) return "<no connection>";
    for (const std::string& piece : pieces) {
        SendAll(fd, piece);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (pieces.empty()) ::shutdown(fd, SHUT_WR);
    std::string answer = ReceiveAll(fd);
    ::close(fd);
    return answer;
}

inline std::string Exchange(int port, const std::string& request) {
    return Exchange(port, std::vector<std::string>{request});
}

// A client socket bound to the loopback address `source` (any of 127.0.0.0/8)
// and connected to `port`, or -1.
inline int ConnectFrom(const std::string& source, int port,
                       std::chrono::seconds timeout = std::chrono::seconds(20)) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count());
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Raises the soft limit on open descriptors to at least `wanted` (within the hard
// limit); false when the hard limit is lower.
inline bool RaiseDescriptorLimit(rlim_t wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    if (limit.rlim_cur >= wanted) return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) return false;
    limit.rlim_cur = wanted;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}
