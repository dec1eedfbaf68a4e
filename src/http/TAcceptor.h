#pragma once
// The listening thread: accepts connections on HTTP_PORT and starts one request
// thread per connection, up to a cap of threads running at once.

#include <atomic>
#include <cstddef>
#include <thread>

#include "http/GatewayHost.h"
#include "shell/GatewaySettings.h"

class TAcceptor {
  public:
    static constexpr std::size_t kDefaultMaxRequestThreads = 256;

    // `settings` and `host` must outlive the acceptor and every request thread it
    // starts.
    TAcceptor(const TGatewaySettings& settings, TGatewayHost& host,
              std::size_t maxRequestThreads = kDefaultMaxRequestThreads);
    // Stops (when still running) and joins the listening thread.
    ~TAcceptor();
    TAcceptor(const TAcceptor&) = delete;
    TAcceptor& operator=(const TAcceptor&) = delete;

    // Starts the listening thread.
    void Start();
    // The stop sequence's part: shuts down and closes the listening socket, then
    // sets the stop flag. Does not wait for request threads.
    void Stop();
    // True once the listening thread's run has ended.
    bool Finished() const;
};
