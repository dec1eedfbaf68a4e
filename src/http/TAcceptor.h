#pragma once
// The listening thread: accepts connections on HTTP_PORT, reads each request
// without blocking while the client sends it (slow clients wait on the poller,
// holding no request thread), and hands complete requests to a bounded set of
// request threads. It admits connections up to a cap of connections served at
// once by the whole process and a smaller limit per client address, applies the
// IP allow list when it accepts, and ends requests that do not arrive within
// REQUEST_TIMEOUT of the accept. While a search runs, it watches the connection
// so a search whose client has gone is cancelled. Searches run a few at a time;
// further ones wait for a free turn. Answers that wait for nothing (the start
// page, fixed answers) are sent by the listening thread itself.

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
#include "http/THTTPRequest.h"
#include "search/GatewaySettings.h"

// What every acceptor of a process shares: the count the cap applies to, the
// cache of peer names and the start page in memory. Null members: the acceptor
// makes its own.
struct TAcceptorShared {
    std::shared_ptr<TConnectionCount> connections;
    std::shared_ptr<TPeerNames> names;
    std::shared_ptr<THtmlFileCache> pages;
};

class TAcceptor : private TConnectionWatch {
  public:
    // Connections served at once (bounded further by the process's descriptor limit).
    static constexpr std::size_t kDefaultMaxConnections = 2048;
    static constexpr std::size_t kDefaultConnectionsPerAddress = 32;
    static constexpr std::chrono::seconds kDefaultRequestTimeout{30};
    // Request threads for searches: twice the search slots, so searches waiting
    // for a slot in one lane leave threads for the other lane.
    static std::size_t MaxSearchThreads();
    // Request threads for every other request: the processors, at least 4.
    static std::size_t MaxOtherRequestThreads();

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
    struct TParked {
        int handle;
        std::string address;
        TRequestCollector collector;
        std::chrono::steady_clock::time_point deadline;
        std::uint64_t key = 0;
        bool polled = false;  // registered with the poller
        // From a trusted proxy: the client and the allow list wait for the request.
        bool viaProxy = false;
    };

    void run();
    // Creates, binds and listens; -1 after logging the failed step.
    void setupFailed(std::string_view what, int error);
    int openListeningSocket();
    void poll();
    int pollTimeout();
    void acceptConnections();
    void pauseAccepting();
    void resumeAccepting();
    // Receives what the client has sent, without waiting. True when the request
    // is settled (complete, too large, ended or failed) and handed over.
    bool receive(TParked& parked);
    // Waits on the poller for more of the request.
    void park(TParked parked);
    void readParked(std::uint64_t key);
    void unpark(std::unordered_map<std::uint64_t, TParked>::iterator parked);
    void expireParked();
    // Hands the connection to a request thread with what became of its request.
    void handOver(TParked& parked, TReadStatus status, int error, bool clientEnded);
    // `address` is the peer the connection counts against; `client` the address
    // the request is logged and judged by (the proxy's client, or the peer).
    void serve(int handle, std::string address, std::string client, TReadResult read);
    // Serves `read` on this thread when its answer waits for nothing: no search,
    // no file but the start page, no reverse lookup (the name is in the cache or
    // not wanted). False: nothing done.
    bool serveAtOnce(int handle, const std::string& address, const std::string& client,
                     const TReadResult& read, TRouteKind kind);
    // The rest of an answer a client does not take at once, and then what it
    // still sends (read and dropped until it closes, drainBytes arrived or
    // drainTimeout passed), on the poller; then the close. A file tail follows
    // the unsent bytes; a client that takes none of it for sendTimeout is dropped.
    void lingerLater(int handle, const std::string& address, std::string unsent,
                     TFileTail file = {});
    void startLingering();
    void serveLingering(std::uint64_t key);
    void endLingering(std::uint64_t key);
    void deny(int handle, const std::string& address, const std::string& client);
    bool allowed(const std::string& client);
    // One request object over the connection: `act` answers it; what the client
    // does not take at once is left to the poller, else the connection is released.
    void answer(int handle, const std::string& address, const std::string& client,
                const std::function<void(THTTPRequest&)>& act);
    void released(const std::string& address);
    void closeListeningSocket();
    void wake();

    std::uint64_t Watch(int handle, std::shared_ptr<std::atomic<bool>> gone,
                        bool endCounts) override;
    void Unwatch(std::uint64_t key) override;

    const TGatewaySettings& settings_;
    TGatewayHost& host_;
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

    TRequestPool searchPool_;
    TRequestPool otherPool_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    // Set by the destructor: requests still being read are closed unanswered.
    std::atomic<bool> abandon_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> setupFailed_{false};
    std::atomic<std::size_t> served_{0};
    // Guards listenSocket_ and wakeHandle_, so Stop never touches a number the
    // listening thread has already closed (and the system may have given out again).
    std::mutex socketMutex_;
    int listenSocket_ = -1;
    int wakeHandle_ = -1;

    // The listening thread's own.
    int poller_ = -1;
    std::unordered_map<std::uint64_t, TParked> parked_;
    std::set<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>> deadlines_;
    std::uint64_t nextKey_ = 0;
    bool accepting_ = true;
    std::uint64_t capWake_ = 0;                         // the count's wake while paused at the cap
    std::chrono::steady_clock::time_point resumeAt_{};  // after a resource shortage

    struct TLingering {
        int handle;
        std::string address;
        std::chrono::steady_clock::time_point deadline;
        std::string unsent;
        std::size_t sent = 0;
        std::size_t drained = 0;
        TFileTail file;  // sent after `unsent`; owned
    };
    // Handed over by request threads, taken up by the listening thread.
    std::mutex lingerMutex_;
    std::vector<TLingering> lingerQueue_;
    std::unordered_map<std::uint64_t, TLingering> lingering_;

    std::mutex watchMutex_;
    // Key: the connection and its flag.
    std::unordered_map<std::uint64_t, std::pair<int, std::shared_ptr<std::atomic<bool>>>> watches_;
    std::uint64_t nextWatch_ = 0;
};
