#pragma once
// The listening threads (one per processor, over one listening socket): accept
// connections on HTTP_PORT, read each request without blocking while the client
// sends it (slow clients wait on the poller, holding no request thread), and hand
// complete requests to a bounded set of request threads. It admits connections up to a cap of
// connections served at once by the whole process and a smaller limit per client address, applies
// the IP allow list when it accepts, and ends requests that do not arrive within REQUEST_TIMEOUT of
// the accept. While a search runs, it watches the connection so a search whose client has gone is
// cancelled. Searches run a few at a time; further ones wait for a free turn. Answers that wait for
// nothing (the start page, fixed answers) are sent by the listening thread that read the request.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http/ConnectionCount.h"
#include "http/ConnectionWatch.h"
#include "http/GatewayHost.h"
#include "http/HtmlFileCache.h"
#include "http/PeerNames.h"
#include "http/RequestPool.h"
#include "http/RequestReader.h"
#include "http/ResultPageBuilder.h"
#include "http/SearchLanes.h"
#include "http/THTTPRequest.h"
#include "search/GatewaySettings.h"

// What every acceptor of a process shares: the count the cap applies to, the
// cache of peer names and the start page in memory. Null members: the acceptor
// makes its own.
struct TAcceptorShared {
    std::shared_ptr<TConnectionCount> connections;
    std::shared_ptr<TPeerNames> names;
    std::shared_ptr<THtmlFileCache> pages = nullptr;
};

class TAcceptor : private TConnectionWatch {
  public:
    // Connections served at once (bounded further by the process's descriptor limit).
    static constexpr std::size_t kDefaultMaxConnections = 2048;
    static constexpr std::size_t kDefaultConnectionsPerAddress = 32;
    static constexpr std::chrono::seconds kDefaultRequestTimeout{30};
    // Request threads for searches, of both lanes together: one per search slot.
    // Each lane has threads of its own, as many as its slots, so however many
    // searches of one lane wait, the other lane's find threads free; searches
    // beyond them wait in their lane's queue, in arrival order, holding no thread.
    static std::size_t MaxSearchThreads();
    // Request threads for every other request: the processors, at least 4.
    static std::size_t MaxOtherRequestThreads();
    // Listening threads: the processors, at most 4.
    static std::size_t ListeningThreads();

    // `settings` is read by Start; `host` must outlive the acceptor. Searches go
    // to the search pages (BuildSimpleFinderPage).
    TAcceptor(const TGatewaySettings& settings, TGatewayHost& host,
              std::size_t maxConnections = kDefaultMaxConnections);
    // The same with another result page builder, request options and shared state.
    TAcceptor(const TGatewaySettings& settings, TGatewayHost& host, TResultPageBuilder buildPage,
              std::size_t maxConnections = kDefaultMaxConnections,
              TRequestOptions requestOptions = {}, TAcceptorShared shared = {});
    // Stops (when still running), closes the connections whose request is still
    // being read, and waits for the requests being served.
    ~TAcceptor();
    TAcceptor(const TAcceptor&) = delete;
    TAcceptor& operator=(const TAcceptor&) = delete;

    // Starts the listening thread. The settings are copied now: this acceptor and
    // its request threads keep the values of this start.
    void Start();
    // The stop sequence's part: sets the stop flag and shuts the listening socket
    // down; the listening thread closes it at once. Connections already accepted
    // are still read (within the request time-out) and served; then the listening
    // thread and the request threads end. Waits for none of them.
    void Stop();
    // True once the listening thread and every request thread of this acceptor
    // have ended.
    bool Finished() const;
    // True once the listening socket could not be created, bound or listened on
    // (the line saying why, with the system's text, is written after it is set).
    bool SetupFailed() const;
    // Connections of this acceptor accepted and not yet closed (they outlive Stop).
    std::size_t RunningRequestThreads() const;

  private:
    using Clock = std::chrono::steady_clock;

    struct TParked {
        int handle;
        std::string address;
        TRequestCollector collector;
        Clock::time_point deadline;
        std::uint64_t key = 0;
        bool polled = false;  // registered with the poller
        // From a trusted proxy: the client and the allow list wait for the request.
        bool viaProxy = false;
    };

    struct TLingering {
        int handle;
        std::string address;
        Clock::time_point deadline;
        std::string unsent;
        std::size_t sent = 0;
        std::size_t drained = 0;
        TFileTail file;  // sent after `unsent`; owned
    };

    // One listening thread: its poller holds the listening socket (every new
    // connection wakes one of the threads), and the connections it accepted
    // while their request is read or their answer still sent.
    struct TLane {
        std::thread thread;  // lanes after the first; the first runs on thread_
        int poller = -1;
        int wakeHandle = -1;     // guarded by socketMutex_
        bool listening = false;  // has not yet let the listening socket go; under socketMutex_
        std::unordered_map<std::uint64_t, TParked> parked;
        std::set<std::pair<Clock::time_point, std::uint64_t>> deadlines;
        std::uint64_t nextKey = 0;
        bool accepting = true;
        std::uint64_t capWake = 0;     // the count's wake while paused at the cap
        Clock::time_point resumeAt{};  // after a resource shortage
        // Handed over by request threads, taken up by the lane's thread.
        std::mutex lingerMutex;
        std::vector<TLingering> lingerQueue;
        std::unordered_map<std::uint64_t, TLingering> lingering;
    };

    void run();
    void runLane(TLane& lane);
    // Creates, binds and listens; -1 after logging the failed step.
    void setupFailed(std::string_view what, int error);
    int openListeningSocket();
    // Each lane's poller and wake handle, with the listening socket in every poller.
    bool setUpLanes(int listenSocket);
    void poll(TLane& lane);
    int pollTimeout(TLane& lane);
    void acceptConnections(TLane& lane);
    void pauseAccepting(TLane& lane);
    void resumeAccepting(TLane& lane);
    // Receives what the client has sent, without waiting. True when the request
    // is settled (complete, too large, ended or failed) and handed over.
    bool receive(TLane& lane, TParked& parked);
    // Waits on the poller for more of the request.
    void park(TLane& lane, TParked parked);
    void readParked(TLane& lane, std::uint64_t key);
    void unpark(TLane& lane, std::unordered_map<std::uint64_t, TParked>::iterator parked);
    void expireParked(TLane& lane);
    // Hands the connection to a request thread with what became of its request.
    void handOver(TLane& lane, TParked& parked, TReadStatus status, int error, bool clientEnded);
    // `address` is the peer the connection counts against; `client` the address
    // the request is logged and judged by (the proxy's client, or the peer).
    void serve(int handle, std::string address, std::string client, TReadResult read);
    // Serves `read` on the lane's thread when its answer waits for nothing: no
    // search, no file but the start page, no reverse lookup (the name is in the
    // cache or not wanted). False: nothing done.
    bool serveAtOnce(TLane& lane, int handle, const std::string& address, const std::string& client,
                     const TReadResult& read, TRouteKind kind);
    // The rest of an answer a client does not take at once, and then what it
    // still sends (read and dropped until it closes, drainBytes arrived or
    // drainTimeout passed), on the lane's poller; then the close. A file tail
    // follows the unsent bytes; a client that takes none of it for sendTimeout is
    // dropped.
    void lingerLater(TLane& lane, int handle, const std::string& address, std::string unsent,
                     TFileTail file = {});
    void startLingering(TLane& lane);
    void serveLingering(TLane& lane, std::uint64_t key);
    void endLingering(TLane& lane, std::uint64_t key);
    void deny(int handle, const std::string& address, const std::string& client);
    bool allowed(const std::string& client);
    // One request object over the connection: `act` answers it; what the client
    // does not take at once is left to the lane's poller, else the connection is
    // released.
    void answer(TLane& lane, int handle, const std::string& address, const std::string& client,
                const std::function<void(THTTPRequest&)>& act);
    void released(const std::string& address);
    // The lane stops accepting; the last lane to do so closes the listening socket.
    void leaveListeningSocket(TLane& lane);
    void wake(TLane& lane);

    std::uint64_t Watch(int handle, std::shared_ptr<std::atomic<bool>> gone,
                        bool endCounts) override;
    void Unwatch(std::uint64_t key) override;

    const TGatewaySettings& settings_;
    TGatewayHost& host_;
    // Pages and JSON answers search in the same lanes.
    const std::shared_ptr<TSearchLanes> searchLanes_;
    TResultPageBuilder buildPage_;
    const std::size_t maxConnections_;
    TRequestOptions requestOptions_;
    const std::shared_ptr<TConnectionCount> connections_;
    const std::shared_ptr<TPeerNames> names_;
    const std::shared_ptr<THtmlFileCache> pages_;

    // Taken from the settings by Start.
    std::shared_ptr<const TGatewaySettings> snapshot_;
    std::set<std::string> trustedProxies_;
    std::size_t cap_ = 0;
    std::size_t perAddress_ = 0;
    int backlog_ = 0;

    TRequestPool searchPool_;        // ordinary searches
    TRequestPool costlySearchPool_;  // costly ones (http/SearchLanes.h)
    TRequestPool otherPool_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    // Set by the destructor: requests still being read are closed unanswered.
    std::atomic<bool> abandon_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> setupFailed_{false};
    std::atomic<std::size_t> served_{0};
    // Guards listenSocket_ and the lanes' wake handles, so Stop never touches a
    // number a listening thread has already closed (and the system may have
    // given out again).
    std::mutex socketMutex_;
    int listenSocket_ = -1;
    std::size_t listeningLanes_ = 0;

    // The first lane also takes what request threads leave to send or drain,
    // and watches searches' connections; it ends after the others.
    std::vector<std::unique_ptr<TLane>> lanes_;
    std::atomic<std::size_t> otherLanesRunning_{0};

    std::mutex watchMutex_;
    // Key: the connection and its flag.
    std::unordered_map<std::uint64_t, std::pair<int, std::shared_ptr<std::atomic<bool>>>> watches_;
    std::uint64_t nextWatch_ = 0;
};
