/*
 * Accepts HTTP connections on one listening socket shared by up to four lanes, each an epoll loop
 * on its own thread; the first lane runs on the acceptor's thread. A lane accepts in bursts, reads
 * each request without blocking, and parks a connection whose request is incomplete under a
 * deadline. It then answers a few simple routes on the spot and posts the rest to one of three
 * pools: ordinary searches, costly searches and other requests. A socket a request could not
 * finish with comes back to a lane's linger queue, where the lane sends the rest and drains the
 * client before closing. Connections are counted per address against cap_; Stop shuts the
 * listening socket and wakes every lane, and the first lane ends last.
 */
#include "http/TAcceptor.h"

#include "http/SearchLanes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "http/FormDecoding.h"
#include "http/ForwardedFor.h"
#include "http/RequestRoute.h"
#include "query/ProblemLog.h"
#include "shell/ClientAddress.h"
#include "shell/TrustedProxies.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Keys in epoll data: 0 is the listening socket and 1 the wake eventfd. Parked connections use 16
// and up, lingering ones have bit 62 set and watched sockets bit 63, so poll can dispatch on the
// key alone.
constexpr std::uint64_t kListenKey = 0;
constexpr std::uint64_t kWakeKey = 1;
constexpr std::uint64_t kFirstParkedKey = 16;
constexpr std::uint64_t kWatchBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kLingerBit = std::uint64_t{1} << 62;

// Connections accepted in a row before the poller looks at the others.
constexpr int kAcceptBurst = 64;
// Size of the stack buffer used by each recv loop.
constexpr std::size_t kReceiveChunk = 16 * 1024;
// How often a stopping acceptor looks whether its last requests are done.
constexpr auto kStoppingPoll = 50ms;

// Accept failures that repeat at once until something else frees resources; a
// short pause keeps them from filling the log at full speed.
bool isResourceShortage(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// The cap within the descriptors the process may open: each connection holds
// one, and searches, the log and the poller need some besides.
std::size_t capWithinDescriptors(std::size_t cap) {
    // An unreadable or unlimited descriptor limit keeps cap as given. For example, a soft limit of
    // 1024 with 8 search threads reserves 256; 1024 > 512, so 768 are available and a cap of 1000
    // becomes 768. A soft limit of 300 is not above 512, so half of it, 150, is used. The result
    // is never below 1.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return cap;
    const std::size_t soft = static_cast<std::size_t>(limit.rlim_cur);
    const std::size_t reserve = 128 + 16 * TAcceptor::MaxSearchThreads();
    const std::size_t available = soft > 2 * reserve ? soft - reserve : soft / 2;
    return std::max<std::size_t>(1, std::min(cap, available));
}

}  // namespace

// The sum of both search lanes, which equals the sizes given to the two search pools.
std::size_t TAcceptor::MaxSearchThreads() {
    const TSearchLaneSizes lanes = DefaultSearchLaneSizes();
    return lanes.ordinary + lanes.costly;
}

std::size_t TAcceptor::MaxOtherRequestThreads() {
    // At least four threads, more on machines with more hardware threads; an unknown count (0)
    // gives four.
    return std::max<std::size_t>(4, std::size_t{std::thread::hardware_concurrency()});
}

std::size_t TAcceptor::ListeningThreads() {
    // Between one and four lanes; an unknown hardware count (0) gives one.
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

// Opens no socket; that waits for Start. Shared parts the caller leaves null get fresh ones of
// this acceptor's own, so several acceptors can share one connection count, name cache and page
// cache. The page builder is wrapped so that searches go through searchLanes_.
TAcceptor::TAcceptor(const TGatewaySettings& settings, TGatewayHost& host,
                     TResultPageBuilder buildPage, std::size_t maxConnections,
                     TRequestOptions requestOptions, TAcceptorShared shared)
    : settings_(settings),
      host_(host),
      // Only a few searches run at once, costly ones in a narrower lane of their
      // own (http/SearchLanes.h).
      searchLanes_(std::make_shared<TSearchLanes>()),
      buildPage_(BoundSearchesByLane(std::move(buildPage), searchLanes_)),
      maxConnections_(maxConnections == 0 ? 1 : maxConnections),
      requestOptions_(requestOptions),
      connections_(shared.connections ? std::move(shared.connections)
                                      : std::make_shared<TConnectionCount>()),
      names_(shared.names ? std::move(shared.names) : std::make_shared<TPeerNames>()),
      pages_(shared.pages ? std::move(shared.pages) : std::make_shared<THtmlFileCache>()),
      searchPool_(DefaultSearchLaneSizes().ordinary),
      costlySearchPool_(DefaultSearchLaneSizes().costly),
      otherPool_(MaxOtherRequestThreads()) {
    // Fixes the number of lanes for the acceptor's lifetime.
    for (std::size_t i = 0; i < ListeningThreads(); ++i)
        lanes_.push_back(std::make_unique<TLane>());
}

// abandon_ makes each lane close its parked and lingering connections at once instead of waiting
// for them. The thread is joined before the pools finish, and finishing here also covers an
// acceptor that was never started.
TAcceptor::~TAcceptor() {
    abandon_ = true;
    Stop();
    if (thread_.joinable()) thread_.join();
    searchPool_.Finish();
    costlySearchPool_.Finish();
    otherPool_.Finish();
}

void TAcceptor::Start() {
    // A second Start while the thread exists does nothing.
    if (thread_.joinable()) return;
    // The snapshot is what requests see for this run, so later changes to settings_ do not reach
    // them.
    snapshot_ = std::make_shared<const TGatewaySettings>(settings_);
    cap_ = capWithinDescriptors(maxConnections_);
    trustedProxies_ = ParseTrustedProxies(snapshot_->TRUSTED_PROXIES).addresses;
    // A limit of 0 or less uses kDefaultConnectionsPerAddress.
    perAddress_ = snapshot_->MAX_CONNECTIONS_PER_ADDRESS > 0
                      ? static_cast<std::size_t>(snapshot_->MAX_CONNECTIONS_PER_ADDRESS)
                      : kDefaultConnectionsPerAddress;
    // A backlog of 0 or less uses SOMAXCONN.
    backlog_ = snapshot_->LISTEN_BACKLOG > 0 ? snapshot_->LISTEN_BACKLOG : SOMAXCONN;
    // A timeout already in requestOptions_ wins. Only when it is 0 or less is REQUEST_TIMEOUT
    // used, and kDefaultRequestTimeout when that is also 0 or less.
    if (requestOptions_.requestTimeout.count() <= 0) {
        requestOptions_.requestTimeout = snapshot_->REQUEST_TIMEOUT > 0
                                             ? std::chrono::seconds(snapshot_->REQUEST_TIMEOUT)
                                             : kDefaultRequestTimeout;
    }
    thread_ = std::thread(&TAcceptor::run, this);
}

void TAcceptor::Stop() {
    // Holding socketMutex_ keeps run and leaveListeningSocket from closing the listening socket or
    // the wake handles during these calls. The shutdown wakes lanes waiting on the socket, and the
    // eventfd write wakes each lane's epoll_wait.
    const std::lock_guard lock(socketMutex_);
    stop_ = true;
    if (listenSocket_ >= 0) ::shutdown(listenSocket_, SHUT_RDWR);
    for (const auto& lane : lanes_) {
        if (lane->wakeHandle >= 0) ::eventfd_write(lane->wakeHandle, 1);
    }
}

void TAcceptor::wake(TLane& lane) {
    // The lock and the -1 test keep a wake from another thread, such as the WakeBelow callback or
    // lingerLater, from writing to a handle run has already closed.
    const std::lock_guard lock(socketMutex_);
    if (lane.wakeHandle >= 0) ::eventfd_write(lane.wakeHandle, 1);
}

bool TAcceptor::Finished() const {
    return finished_;
}

bool TAcceptor::SetupFailed() const {
    return setupFailed_;
}

void TAcceptor::setupFailed(std::string_view what, int error) {
    // Set before the line goes out: whoever reads the line sees the flag.
    setupFailed_ = true;
    host_.ConsoleLog(std::string(what) + std::to_string(error) + " (" + std::strerror(error) + ")");
}

std::size_t TAcceptor::RunningRequestThreads() const {
    // Counts connections admitted by Admit and not yet released; refused ones never enter it.
    return served_;
}

namespace {

// The wildcard address on HTTP_PORT: IPv6 taking IPv4 mapped where the system
// allows it, else IPv4 alone.
struct TListenAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
};

// Builds the wildcard address of the given family, with the port in network byte order.
TListenAddress wildcardAddress(int family, std::uint16_t port) {
    TListenAddress listen;
    if (family == AF_INET6) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(listen.address);
        v6.sin6_family = AF_INET6;
        v6.sin6_addr = in6addr_any;
        v6.sin6_port = htons(port);
        listen.length = sizeof v6;
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(listen.address);
        v4.sin_family = AF_INET;
        v4.sin_addr.s_addr = htonl(INADDR_ANY);
        v4.sin_port = htons(port);
        listen.length = sizeof v4;
    }
    return listen;
}

// An IPv6 socket that also takes IPv4, bound; -1 with errno when the system has
// no IPv6 (or no dual stack) or the bind fails.
int bindDualStack(std::uint16_t port, bool& noIpv6) {
    noIpv6 = false;
    const int handle = ::socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle < 0) {
        noIpv6 = true;
        return -1;
    }
    // A restart right after a stop must find the port free although connections
    // of the last run may linger in TIME_WAIT.
    const int on = 1;
    const int off = 0;
    ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Turning IPV6_V6ONLY off is what lets the socket take IPv4. A system that refuses is treated
    // as having no IPv6, and the caller falls back to IPv4.
    if (::setsockopt(handle, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0) {
        ::close(handle);
        noIpv6 = true;
        return -1;
    }
    const TListenAddress listen = wildcardAddress(AF_INET6, port);
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&listen.address), listen.length) < 0) {
        const int error = errno;
        ::close(handle);
        // IPv6 switched off on every interface: IPv4 alone.
        noIpv6 = error == EADDRNOTAVAIL || error == EAFNOSUPPORT;
        // Restored after close, so the caller reads the bind error.
        errno = error;
        return -1;
    }
    return handle;
}

}  // namespace

int TAcceptor::openListeningSocket() {
    // Only the low 16 bits of HTTP_PORT are used; for example, 65616 (0x10050) becomes port 80.
    const auto port = static_cast<std::uint16_t>(snapshot_->HTTP_PORT & 0xFFFF);
    bool noIpv6 = false;
    int handle = bindDualStack(port, noIpv6);
    // Only a bind failure on a working dual stack, such as a port in use, is final; without IPv6
    // the code goes on to IPv4.
    if (handle < 0 && !noIpv6) {
        const int error = errno;
        setupFailed("Acceptor: Can't bind: ", error);
        return -1;
    }
    if (handle < 0) {
        handle = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (handle < 0) {
            const int error = errno;
            setupFailed("Acceptor: Can't create socket: ", error);
            return -1;
        }
        const int on = 1;
        ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        const TListenAddress listen = wildcardAddress(AF_INET, port);
        if (::bind(handle, reinterpret_cast<const sockaddr*>(&listen.address), listen.length) < 0) {
            const int error = errno;
            ::close(handle);
            setupFailed("Acceptor: Can't bind: ", error);
            return -1;
        }
    }
    // backlog_ was set in Start.
    if (::listen(handle, backlog_) < 0) {
        const int error = errno;
        ::close(handle);
        setupFailed("Acceptor: Can't listen: ", error);
        return -1;
    }
    return handle;
}

// Gives each lane its own epoll instance and eventfd, and registers the shared listening socket in
// each with EPOLLEXCLUSIVE, so a new connection wakes one lane rather than all. The wake handle is
// stored under socketMutex_ because Stop and wake read it from other threads. On the first failure
// it returns false, leaving the handles made so far for run to close.
bool TAcceptor::setUpLanes(int listenSocket) {
    for (const auto& lane : lanes_) {
        lane->poller = ::epoll_create1(EPOLL_CLOEXEC);
        const int wakeHandle = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        {
            const std::lock_guard lock(socketMutex_);
            lane->wakeHandle = wakeHandle;
        }
        epoll_event listenEvent{};
        listenEvent.events = EPOLLIN | EPOLLEXCLUSIVE;
        listenEvent.data.u64 = kListenKey;
        epoll_event wakeEvent{};
        wakeEvent.events = EPOLLIN;
        wakeEvent.data.u64 = kWakeKey;
        // Tested after storing both handles, so a half-made lane's handles are still closed by
        // run.
        if (lane->poller < 0 || wakeHandle < 0 ||
            ::epoll_ctl(lane->poller, EPOLL_CTL_ADD, listenSocket, &listenEvent) != 0 ||
            ::epoll_ctl(lane->poller, EPOLL_CTL_ADD, wakeHandle, &wakeEvent) != 0) {
            return false;
        }
    }
    return true;
}

// The acceptor thread opens the socket, starts lanes 1 and up, and polls lane 0 itself. It then
// joins the other lanes and closes every poller and wake handle before finishing the pools.
void TAcceptor::run() {
    const int handle = openListeningSocket();
    bool listening = false;
    if (handle >= 0) {
        if (!setUpLanes(handle)) {
            setupFailed("Acceptor: Can't listen: ", errno);
            ::close(handle);
        } else {
            const std::lock_guard lock(socketMutex_);
            listenSocket_ = handle;
            for (const auto& lane : lanes_) lane->listening = true;
            listeningLanes_ = lanes_.size();
            listening = true;
            // A Stop that came while the socket was being opened found listenSocket_ at -1;
            // shutting down here gives it effect.
            if (stop_) ::shutdown(listenSocket_, SHUT_RDWR);
        }
    }
    if (listening) {
        if (!stop_) host_.ConsoleLog("Acceptor: Waiting for connections...");
        // Lane 0 is served by this thread; every other lane gets one of its own.
        for (std::size_t i = 1; i < lanes_.size(); ++i) {
            TLane& lane = *lanes_[i];
            try {
                // Counted before the thread starts, so the first lane never sees zero while a lane
                // is still starting.
                ++otherLanesRunning_;
                lane.thread = std::thread(&TAcceptor::runLane, this, std::ref(lane));
            } catch (...) {
                // No thread: the lane lets the socket go; the others take its share.
                --otherLanesRunning_;
                leaveListeningSocket(lane);
            }
        }
        // Returns only once stopping is under way and everything lane 0 waits for is done.
        poll(*lanes_.front());
        for (const auto& lane : lanes_) {
            if (lane->thread.joinable()) lane->thread.join();
        }
    }
    {
        // Closed under the lock and set to -1, so a late wake or Stop skips them.
        const std::lock_guard lock(socketMutex_);
        for (const auto& lane : lanes_) {
            if (lane->wakeHandle >= 0) ::close(lane->wakeHandle);
            lane->wakeHandle = -1;
        }
    }
    for (const auto& lane : lanes_) {
        if (lane->poller >= 0) ::close(lane->poller);
        lane->poller = -1;
    }
    searchPool_.Finish();
    costlySearchPool_.Finish();
    otherPool_.Finish();
    // Set last, after the pools have finished.
    finished_ = true;
}

void TAcceptor::runLane(TLane& lane) {
    poll(lane);
    // Tells the first lane that this lane has ended.
    --otherLanesRunning_;
}

// One lane's loop. Each round dispatches events by key, expires deadlines, and then either works
// toward stopping or resumes accepting after a pause. It leaves only while stopping, once the lane
// holds no connections.
void TAcceptor::poll(TLane& lane) {
    const bool firstLane = &lane == lanes_.front().get();
    epoll_event events[64];
    for (;;) {
        // The timeout is the nearest deadline or resume time, from pollTimeout.
        const int count = ::epoll_wait(lane.poller, events, 64, pollTimeout(lane));
        for (int i = 0; i < count; ++i) {
            const std::uint64_t key = events[i].data.u64;
            if (key == kListenKey) {
                if (!stop_) acceptConnections(lane);
            } else if (key == kWakeKey) {
                eventfd_t value;
                ::eventfd_read(lane.wakeHandle, &value);
                startLingering(lane);
            } else if ((key & kLingerBit) != 0) {
                serveLingering(lane, key);
            } else if ((key & kWatchBit) != 0) {
                // Only lane 0 polls watched sockets, since Watch registers them there. The event
                // just sets the flag; the socket stays with its request thread.
                const std::lock_guard lock(watchMutex_);
                const auto found = watches_.find(key);
                if (found != watches_.end()) found->second.second->store(true);
            } else {
                readParked(lane, key);
            }
        }
        expireParked(lane);
        if (stop_) {
            leaveListeningSocket(lane);
            if (abandon_) {
                while (!lane.parked.empty()) {
                    const auto first = lane.parked.begin();
                    ::close(first->second.handle);
                    released(first->second.address);
                    lane.parked.erase(first);
                }
                while (!lane.lingering.empty()) endLingering(lane, lane.lingering.begin()->first);
                // All deadlines can go, since the connections they belonged to are closed.
                lane.deadlines.clear();
            }
            // The first lane takes what request threads leave over, so it ends
            // after the other lanes and the requests they handed over.
            if (lane.parked.empty() && lane.lingering.empty() &&
                (!firstLane || (otherLanesRunning_ == 0 && searchPool_.Busy() == 0 &&
                                costlySearchPool_.Busy() == 0 && otherPool_.Busy() == 0))) {
                // A request that ended just now may have left its connection to drain.
                startLingering(lane);
                // The loop ends only when the last take from the linger queue left nothing to wait
                // for.
                if (lane.lingering.empty()) break;
            }
        } else if (!lane.accepting && Clock::now() >= lane.resumeAt &&
                   connections_->Running() < cap_) {
            // A paused lane resumes once any pause delay has passed and the count is below the
            // cap. A resumeAt of {} means no delay is pending.
            resumeAccepting(lane);
        }
    }
    // Cancels a pending WakeBelow, so its callback cannot reach this lane afterwards.
    if (lane.capWake != 0) connections_->CancelWake(lane.capWake);
    lane.capWake = 0;
}

// Returns the milliseconds until the earliest of the next deadline, a paused lane's resume time,
// and 50 ms while stopping. With none of these it returns -1, which blocks. For example, a
// deadline 120.4 ms ahead gives 121, and any wait is capped at 60000. A lane paused at the cap
// with resumeAt {} adds no timer, because WakeBelow wakes it.
int TAcceptor::pollTimeout(TLane& lane) {
    std::optional<Clock::time_point> next;
    if (!lane.deadlines.empty()) next = lane.deadlines.begin()->first;
    if (!lane.accepting && lane.resumeAt != Clock::time_point{}) {
        next = next ? std::min(*next, lane.resumeAt) : lane.resumeAt;
    }
    const Clock::time_point now = Clock::now();
    if (stop_) next = next ? std::min(*next, now + kStoppingPoll) : now + kStoppingPoll;
    if (!next) return -1;
    if (*next <= now) return 0;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now);
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(wait.count(), 60000));
}

void TAcceptor::leaveListeningSocket(TLane& lane) {
    const std::lock_guard lock(socketMutex_);
    // Each lane leaves only once; the last lane to leave closes the socket.
    if (!lane.listening) return;
    lane.listening = false;
    // A paused lane has already taken the socket out of its poller.
    if (lane.accepting && lane.poller >= 0) {
        ::epoll_ctl(lane.poller, EPOLL_CTL_DEL, listenSocket_, nullptr);
    }
    if (--listeningLanes_ == 0) {
        ::close(listenSocket_);
        listenSocket_ = -1;
    }
}

void TAcceptor::pauseAccepting(TLane& lane) {
    if (!lane.accepting) return;
    // A socket polled by several lanes cannot be modified: it leaves the poller.
    ::epoll_ctl(lane.poller, EPOLL_CTL_DEL, listenSocket_, nullptr);
    lane.accepting = false;
}

// Runs only from poll while not stopping. It drops the cap wake, which is no longer needed, and
// clears resumeAt so pollTimeout stops counting it.
void TAcceptor::resumeAccepting(TLane& lane) {
    if (lane.capWake != 0) connections_->CancelWake(lane.capWake);
    lane.capWake = 0;
    lane.resumeAt = {};
    epoll_event event{};
    event.events = EPOLLIN | EPOLLEXCLUSIVE;
    event.data.u64 = kListenKey;
    ::epoll_ctl(lane.poller, EPOLL_CTL_ADD, listenSocket_, &event);
    lane.accepting = true;
}

// Takes at most 64 connections per event so the lane's other connections are not starved.
// Connections still waiting keep the socket readable, so the next epoll_wait reports it again.
void TAcceptor::acceptConnections(TLane& lane) {
    for (int i = 0; i < kAcceptBurst && !stop_; ++i) {
        // Tested before accept, so a connection over the cap waits in the backlog instead of being
        // closed.
        if (connections_->Running() >= cap_) {
            // At the cap: no accept until a connection of the process is closed.
            pauseAccepting(lane);
            if (lane.capWake == 0) {
                // Registered once per pause; the callback wakes this lane, and poll resumes it
                // once the count is below the cap.
                lane.capWake = connections_->WakeBelow(cap_, [this, &lane] { wake(lane); });
            }
            return;
        }
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int handle = ::accept4(listenSocket_, reinterpret_cast<sockaddr*>(&peer), &length,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (handle < 0) {
            const int error = errno;
            if (error == EAGAIN || error == EWOULDBLOCK || stop_) return;
            if (error == EINTR) continue;
            host_.ConsoleLog("Acceptor: Can't accept: -1 - " + std::to_string(error));
            if (isResourceShortage(error)) {
                pauseAccepting(lane);
                // pollTimeout brings the lane back in 100 ms.
                lane.resumeAt = Clock::now() + 100ms;
            }
            return;
        }
        const std::string address = ClientAddressText(peer, length);
        // A proxy brings the connections of many clients: only the cap bounds it.
        const bool viaProxy = trustedProxies_.count(address) != 0;
        // A refused connection is closed without an answer and is not counted in served_.
        if (!connections_->Admit(address, viaProxy ? cap_ : perAddress_)) {
            ::close(handle);
            ReportProblem("connections from " + address,
                          "Acceptor: " + address + " holds " + std::to_string(perAddress_) +
                              " connections at once; further ones are closed");
            continue;
        }
        // From here every path ends in released.
        ++served_;
        try {
            // A direct client is checked before reading. A proxied one is checked in handOver,
            // once the forwarded client is known from the request.
            if (!viaProxy && !allowed(address)) {
                otherPool_.Post([this, handle, address] { deny(handle, address, address); });
                continue;
            }
            // The deadline is fixed at accept; further reading does not extend it.
            const Clock::time_point deadline = Clock::now() + requestOptions_.requestTimeout;
            TParked parked{.handle = handle,
                           .address = address,
                           .collector = TRequestCollector(requestOptions_.limits.maxBytes),
                           .deadline = deadline,
                           .viaProxy = viaProxy};
            // Most requests are there at once: no bookkeeping for them.
            if (!receive(lane, parked)) park(lane, std::move(parked));
        } catch (const std::exception& e) {
            host_.ConsoleLog(std::string("Acceptor: Can't start request: ") + e.what());
        }
    }
}

// Reads until the request is complete or too large, the client closes, or an error occurs; each of
// these hands the connection over and returns true. A read that would block returns false, and the
// bytes gathered so far stay in the collector.
bool TAcceptor::receive(TLane& lane, TParked& parked) {
    char chunk[kReceiveChunk];
    for (;;) {
        const ssize_t got = ::recv(parked.handle, chunk, sizeof chunk, 0);
        if (got > 0) {
            const TRequestExtentState state =
                parked.collector.Add(std::string_view(chunk, static_cast<std::size_t>(got)));
            if (state == TRequestExtentState::Complete) {
                handOver(lane, parked, TReadStatus::Complete, 0, false);
                return true;
            }
            if (state == TRequestExtentState::TooLarge) {
                handOver(lane, parked, TReadStatus::TooLarge, 0, false);
                return true;
            }
            continue;
        }
        if (got == 0) {
            // The client closed its side: the connection is handed over as Complete with
            // clientEnded set, whatever the collector holds.
            handOver(lane, parked, TReadStatus::Complete, 0, true);
            return true;
        }
        const int error = errno;
        if (error == EINTR) continue;
        if (error == EAGAIN || error == EWOULDBLOCK) return false;
        handOver(lane, parked, TReadStatus::Failed, error, false);
        return true;
    }
}

void TAcceptor::park(TLane& lane, TParked parked) {
    // Offset by 16, so a parked key never equals the listen or wake key.
    parked.key = kFirstParkedKey + lane.nextKey++;
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.u64 = parked.key;
    // A connection that cannot be registered is handed over as Failed with the errno from
    // epoll_ctl.
    if (::epoll_ctl(lane.poller, EPOLL_CTL_ADD, parked.handle, &event) != 0) {
        handOver(lane, parked, TReadStatus::Failed, errno, false);
        return;
    }
    parked.polled = true;
    // Ordered by time and then key, so begin() is always the earliest deadline; unpark erases the
    // same pair.
    lane.deadlines.emplace(parked.deadline, parked.key);
    const std::uint64_t key = parked.key;
    lane.parked.emplace(key, std::move(parked));
}

void TAcceptor::readParked(TLane& lane, std::uint64_t key) {
    const auto found = lane.parked.find(key);
    // A key whose connection was already unparked is ignored.
    if (found == lane.parked.end()) return;
    if (receive(lane, found->second)) unpark(lane, found);
}

void TAcceptor::unpark(TLane& lane, std::unordered_map<std::uint64_t, TParked>::iterator found) {
    lane.deadlines.erase({found->second.deadline, found->second.key});
    lane.parked.erase(found);
}

// Deadlines also hold lingering keys; such a key finds no parked entry and ends its lingering
// connection. A parked connection past its deadline is handed over as TimedOut with EAGAIN.
void TAcceptor::expireParked(TLane& lane) {
    const Clock::time_point now = Clock::now();
    while (!lane.deadlines.empty() && lane.deadlines.begin()->first <= now) {
        const std::uint64_t key = lane.deadlines.begin()->second;
        const auto found = lane.parked.find(key);
        if (found == lane.parked.end()) {
            // Erased first, so the erase inside endLingering finds nothing more.
            lane.deadlines.erase(lane.deadlines.begin());
            if (lane.lingering.count(key) != 0) endLingering(lane, key);
            continue;
        }
        handOver(lane, found->second, TReadStatus::TimedOut, EAGAIN, false);
        unpark(lane, found);
    }
}

// Decides who answers a read. A complete request is routed, and searches are marked costly or not.
// A proxied connection takes its client from the forwarded header and is checked against the
// filter. A few routes are answered on the lane, and everything else is posted to a pool.
void TAcceptor::handOver(TLane& lane, TParked& parked, TReadStatus status, int error,
                         bool clientEnded) {
    // A socket the poller holds leaves it before a request thread takes it. One
    // answered here stays: its close takes it out, or its lingering changes its entry.
    const auto leavePoller = [&] {
        if (parked.polled) ::epoll_ctl(lane.poller, EPOLL_CTL_DEL, parked.handle, nullptr);
    };
    TReadResult read;
    read.status = status;
    read.error = error;
    read.clientEnded = clientEnded;
    if (status == TReadStatus::Complete) read.request = parked.collector.TakeRequest();
    const TRoute route = status == TReadStatus::Complete
                             ? RouteRequest(read.request, snapshot_->ROOT_URL)
                             : TRoute{};
    const TRouteKind kind = route.kind;
    // Searches have threads of their own, so that however many wait for a turn,
    // other requests find a thread free; costly ones have theirs apart again.
    const bool search = status == TReadStatus::Complete &&
                        (kind == TRouteKind::Search || kind == TRouteKind::SearchApi);
    const bool costly = search && IsCostlySearch(ParseSearchForm(route), *snapshot_);
    // The count keeps the connection's own address in parked.address, while the request sees
    // client.
    std::string client = parked.address;
    if (parked.viaProxy && status == TReadStatus::Complete) {
        if (std::optional<std::string> forwarded = ForwardedClient(read.request)) {
            client = std::move(*forwarded);
        }
    }
    try {
        if (parked.viaProxy && !allowed(client)) {
            leavePoller();
            otherPool_.Post([this, handle = parked.handle, address = parked.address, client] {
                deny(handle, address, client);
            });
            return;
        }
        // Non-searches that serveAtOnce declines, because their route kind is not one it answers
        // or their peer name is not cached, go on to otherPool_.
        if (!search && serveAtOnce(lane, parked.handle, parked.address, client, read, kind)) return;
        leavePoller();
        TRequestPool& pool = costly ? costlySearchPool_ : search ? searchPool_ : otherPool_;
        pool.Post([this, handle = parked.handle, address = parked.address,
                   client = std::move(client), read = std::move(read)]() mutable {
            serve(handle, std::move(address), std::move(client), std::move(read));
        });
    } catch (const std::exception& e) {
        ::close(parked.handle);
        released(parked.address);
        host_.ConsoleLog(std::string("Acceptor: Can't start request: ") + e.what());
    }
}

void TAcceptor::serve(int handle, std::string address, std::string client, TReadResult read) {
    // Runs on a pool thread; any leftover socket goes to the first lane.
    answer(*lanes_.front(), handle, address, client,
           [&read](THTTPRequest& request) { request.Run(read); });
}

// Answers on the lane thread only failed, timed-out or too-large reads and five route kinds. A
// failed or timed-out read is answered without a name lookup. When NAME_LOOKUPS is on, any other
// answer needs a cached name, and a cache miss returns false so that a pool thread answers
// instead.
bool TAcceptor::serveAtOnce(TLane& lane, int handle, const std::string& address,
                            const std::string& client, const TReadResult& read, TRouteKind kind) {
    bool named = true;
    switch (read.status) {
        case TReadStatus::Failed:
        case TReadStatus::TimedOut:
            named = false;  // a line without the client's name
            break;
        case TReadStatus::TooLarge:
            break;
        case TReadStatus::Complete:
            if (kind != TRouteKind::StartPage && kind != TRouteKind::Redirect &&
                kind != TRouteKind::Unrecognised && kind != TRouteKind::Wait &&
                kind != TRouteKind::NotFound) {
                return false;
            }
            break;
    }
    std::optional<std::string> name;
    if (named && snapshot_->NAME_LOOKUPS) {
        name = names_->Cached(client);
        if (!name) return false;  // a lookup may take a while: a request thread waits for it
    }
    answer(lane, handle, address, client, [&read, &name](THTTPRequest& request) {
        if (name) request.SetPeerName(std::move(*name));
        request.Run(read);
    });
    return true;
}

// Builds the request, lets act run it, and takes its leftover. A leftover with a handle goes to
// the lane for lingering, which releases it later. Otherwise the connection is released from the
// counts here.
void TAcceptor::answer(TLane& lane, int handle, const std::string& address,
                       const std::string& client, const std::function<void(THTTPRequest&)>& act) {
    try {
        THTTPRequest request(handle, client, snapshot_, host_, buildPage_, requestOptions_,
                             snapshot_->NAME_LOOKUPS ? names_.get() : nullptr, this, pages_.get());
        request.LeaveSlowClientsToCaller();
        request.UseSearchLanes(searchLanes_.get());
        act(request);
        THTTPRequest::TLeftover leftover = request.TakeLeftover();
        if (leftover.handle >= 0) {
            lingerLater(lane, leftover.handle, address, std::move(leftover.unsent), leftover.file);
            return;
        }
    } catch (...) {
        // Run and Deny never throw; a failed construction has closed the socket.
    }
    released(address);
}

// Called from pool threads, so the queue is guarded by lingerMutex and the lane is woken to take
// the entry. If queueing throws, the file and socket are closed and released here.
void TAcceptor::lingerLater(TLane& lane, int handle, const std::string& address, std::string unsent,
                            TFileTail file) {
    try {
        const std::lock_guard lock(lane.lingerMutex);
        lane.lingerQueue.push_back(TLingering{handle, address, {}, std::move(unsent), 0, 0, file});
    } catch (...) {
        CloseFileTail(file);
        ::close(handle);
        released(address);
        return;
    }
    wake(lane);
}

// Registers each queued connection on this lane. One with bytes or a file still to send waits for
// EPOLLOUT under sendTimeout; any other is shut for writing and drained under drainTimeout. Each
// is then served once at once, since its socket may already be ready.
void TAcceptor::startLingering(TLane& lane) {
    std::vector<TLingering> queued;
    {
        const std::lock_guard lock(lane.lingerMutex);
        queued.swap(lane.lingerQueue);
    }
    for (TLingering& lingering : queued) {
        // Lingering keys draw from the same counter as parked keys; bit 62 tells them apart.
        const std::uint64_t key = kLingerBit | lane.nextKey++;
        const bool sending = !lingering.unsent.empty() || lingering.file.file >= 0;
        if (!sending) ::shutdown(lingering.handle, SHUT_WR);
        epoll_event event{};
        event.events = (sending ? EPOLLOUT : EPOLLIN) | EPOLLRDHUP;
        event.data.u64 = key;
        int registered = ::epoll_ctl(lane.poller, EPOLL_CTL_ADD, lingering.handle, &event);
        // Answered on this lane, a socket may still be in the poller from its reading.
        if (registered != 0 && errno == EEXIST) {
            registered = ::epoll_ctl(lane.poller, EPOLL_CTL_MOD, lingering.handle, &event);
        }
        if (registered != 0) {
            CloseFileTail(lingering.file);
            ::close(lingering.handle);
            released(lingering.address);
            continue;
        }
        lingering.deadline =
            Clock::now() + (sending ? requestOptions_.sendTimeout : requestOptions_.drainTimeout);
        lane.deadlines.emplace(lingering.deadline, key);
        lane.lingering.emplace(key, std::move(lingering));
        serveLingering(lane, key);
    }
}

// Works in two phases. It sends the rest of the string and then the file tail, and after that
// shuts the write side, switches the poller to reading and restarts the deadline with
// drainTimeout. It then drains until the client closes, an error occurs or drainBytes have been
// read, and ends the connection.
void TAcceptor::serveLingering(TLane& lane, std::uint64_t key) {
    const auto found = lane.lingering.find(key);
    if (found == lane.lingering.end()) return;
    TLingering& lingering = found->second;
    if (lingering.sent < lingering.unsent.size() || lingering.file.file >= 0) {
        while (lingering.sent < lingering.unsent.size()) {
            const ssize_t sent =
                ::send(lingering.handle, lingering.unsent.data() + lingering.sent,
                       lingering.unsent.size() - lingering.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && errno == EINTR) continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (sent < 0) {
                endLingering(lane, key);
                return;
            }
            lingering.sent += static_cast<std::size_t>(sent);
        }
        if (lingering.file.file >= 0) {
            const std::uint64_t before = lingering.file.left;
            const TTailProgress progress = SendFileTail(lingering.handle, lingering.file);
            if (progress == TTailProgress::Failed) {
                endLingering(lane, key);
                return;
            }
            if (progress == TTailProgress::Blocked) {
                // A large file takes longer than sendTimeout: only a client that
                // takes nothing for that long is dropped.
                if (lingering.file.left != before) {
                    lane.deadlines.erase({lingering.deadline, key});
                    lingering.deadline = Clock::now() + requestOptions_.sendTimeout;
                    lane.deadlines.emplace(lingering.deadline, key);
                }
                return;
            }
            CloseFileTail(lingering.file);
        }
        // All sent: read what the client still sends until it closes.
        lingering.unsent.clear();
        // Frees the buffer while the connection drains.
        lingering.unsent.shrink_to_fit();
        ::shutdown(lingering.handle, SHUT_WR);
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.u64 = key;
        ::epoll_ctl(lane.poller, EPOLL_CTL_MOD, lingering.handle, &event);
        lane.deadlines.erase({lingering.deadline, key});
        lingering.deadline = Clock::now() + requestOptions_.drainTimeout;
        lane.deadlines.emplace(lingering.deadline, key);
    }
    char chunk[kReceiveChunk];
    for (;;) {
        const ssize_t got = ::recv(lingering.handle, chunk, sizeof chunk, 0);
        if (got > 0) {
            lingering.drained += static_cast<std::size_t>(got);
            // Reaching drainBytes ends the connection even if the client still sends; a read of 0
            // or a hard error ends it too.
            if (lingering.drained < requestOptions_.drainBytes) continue;
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        endLingering(lane, key);
        return;
    }
}

// Full teardown of a lingering connection; an unknown key does nothing.
void TAcceptor::endLingering(TLane& lane, std::uint64_t key) {
    const auto found = lane.lingering.find(key);
    if (found == lane.lingering.end()) return;
    lane.deadlines.erase({found->second.deadline, key});
    ::epoll_ctl(lane.poller, EPOLL_CTL_DEL, found->second.handle, nullptr);
    CloseFileTail(found->second.file);
    ::close(found->second.handle);
    released(found->second.address);
    lane.lingering.erase(found);
}

void TAcceptor::deny(int handle, const std::string& address, const std::string& client) {
    // Runs on a pool thread; any leftover goes to the first lane.
    answer(*lanes_.front(), handle, address, client, [](THTTPRequest& request) { request.Deny(); });
}

bool TAcceptor::allowed(const std::string& client) {
    // With the IP filter off, every client is allowed; an exception from the host counts as
    // refused.
    if (!snapshot_->IPFENABLED) return true;
    try {
        return host_.IsAddressAllowed(client);
    } catch (...) {
        return false;
    }
}

void TAcceptor::released(const std::string& address) {
    // Pairs with Admit and with ++served_ in acceptConnections.
    connections_->Release(address);
    --served_;
}

// Lets a request thread learn that its client has gone. The socket is registered on the first
// lane's poller with bit 63 in its key, and poll sets gone when an event arrives. Epoll always
// reports errors and hang-ups, and endCounts adds the client's closing of its side. A failed
// registration returns 0, which no real watch key equals.
std::uint64_t TAcceptor::Watch(int handle, std::shared_ptr<std::atomic<bool>> gone,
                               bool endCounts) {
    const std::lock_guard lock(watchMutex_);
    const std::uint64_t key = kWatchBit | ++nextWatch_;
    epoll_event event{};
    // Edge-triggered: a failed or ended connection is reported once; bytes the
    // client sends meanwhile are not looked at.
    event.events = EPOLLET | (endCounts ? EPOLLRDHUP : 0u);
    event.data.u64 = key;
    if (::epoll_ctl(lanes_.front()->poller, EPOLL_CTL_ADD, handle, &event) != 0) return 0;
    watches_.emplace(key, std::make_pair(handle, std::move(gone)));
    return key;
}

void TAcceptor::Unwatch(std::uint64_t key) {
    // Runs under watchMutex_, the lock poll holds while setting flags, so once Unwatch returns
    // this watch never sets gone again. An unknown key does nothing.
    const std::lock_guard lock(watchMutex_);
    const auto found = watches_.find(key);
    if (found == watches_.end()) return;
    ::epoll_ctl(lanes_.front()->poller, EPOLL_CTL_DEL, found->second.first, nullptr);
    watches_.erase(found);
}
