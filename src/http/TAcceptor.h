#pragma once
// The listening thread: accepts connections on HTTP_PORT and hands each to a
// request thread of its own, up to a cap of connections served at once. A request
// thread that has served its connection waits a short while for the next one
// before it ends, since starting threads is costly. Searches run a few at a time;
// further ones wait for a free turn.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include "http/GatewayHost.h"
#include "http/ResultPageBuilder.h"
#include "http/THTTPRequest.h"
#include "shell/GatewaySettings.h"

class TAcceptor {
  public:
    static constexpr std::size_t kDefaultMaxRequestThreads = 256;
    // Searches that run at once: twice the processors, at least 4.
    static std::size_t MaxSearchesAtOnce();

    // `settings` is read by Start; `host` must outlive the acceptor and every
    // request thread it starts. Searches go to the search pages
    // (BuildSimpleFinderPage).
    TAcceptor(const TGatewaySettings& settings, TGatewayHost& host,
              std::size_t maxRequestThreads = kDefaultMaxRequestThreads);
    // The same with another result page builder and request options.
    TAcceptor(const TGatewaySettings& settings, TGatewayHost& host, TResultPageBuilder buildPage,
              std::size_t maxRequestThreads = kDefaultMaxRequestThreads,
              TRequestOptions requestOptions = {});
    // Stops (when still running) and joins the listening thread.
    ~TAcceptor();
    TAcceptor(const TAcceptor&) = delete;
    TAcceptor& operator=(const TAcceptor&) = delete;

    // Starts the listening thread. The settings are copied now: this acceptor and
    // its request threads keep the values of this start.
    void Start();
    // The stop sequence's part: sets the stop flag and shuts the listening socket
    // down, which wakes a blocked accept; the listening thread then closes the
    // socket and ends. Neither waits for the listening thread nor for request
    // threads, so it may run while the listening thread waits on the main thread.
    void Stop();
    // True once the listening thread's run has ended.
    bool Finished() const;
    // Connections of this acceptor being served (their threads outlive Stop).
    std::size_t RunningRequestThreads() const;

  private:
    struct TRequestSlots;

    void run();
    // Creates, binds and listens; -1 after logging the failed step.
    int openListeningSocket();
    // Blocks while the cap is reached; false when stopping.
    bool waitForSlot();
    // Hands the connection to an idle request thread, or starts a new one.
    void startRequest(int connection);
    static void serveRequests(std::shared_ptr<TRequestSlots> slots,
                              std::unique_ptr<THTTPRequest> request);

    const TGatewaySettings& settings_;
    TGatewayHost& host_;
    TResultPageBuilder buildPage_;
    const std::size_t maxRequestThreads_;
    const TRequestOptions requestOptions_;

    std::shared_ptr<const TGatewaySettings> snapshot_;
    std::shared_ptr<TRequestSlots> slots_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    // Guards listenSocket_ so Stop never shuts down a number the listening thread
    // has already closed (and the system may have given out again).
    std::mutex socketMutex_;
    int listenSocket_ = -1;
};
