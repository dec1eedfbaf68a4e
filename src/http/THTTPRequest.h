#pragma once
// One request thread's work: read one request from its connection, identify and
// admit the client, route, answer once and close.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "http/Connection.h"
#include "http/FormDecoding.h"
#include "http/GatewayHost.h"
#include "http/RequestReader.h"
#include "http/ResultPageBuilder.h"
#include "shell/GatewaySettings.h"

struct TRequestOptions {
    TRequestLimits limits;
    // Every send; a client that stops reading frees the thread after this.
    std::chrono::milliseconds sendTimeout{30000};
    // Reading what a client still sends after its answer, before the close.
    std::size_t drainBytes = 256 * 1024;
    std::chrono::milliseconds drainTimeout{1000};
};

class THTTPRequest {
  public:
    // Takes ownership of the connected socket `handle`. LOGENABLED and IPFENABLED
    // are copied from `settings` now; `settings` and `host` must outlive Run().
    THTTPRequest(int handle, std::shared_ptr<const TGatewaySettings> settings, TGatewayHost& host,
                 TResultPageBuilder buildPage, TRequestOptions options = {});

    // Serves the connection and closes it. Never throws: an unexpected failure is
    // logged as "Error HTTPRequest: " and the connection closed without an answer.
    void Run();

  private:
    void serve();
    void log(const std::string& message);
    // "socket [N]  IP a.b.c.d  NAME : host"
    std::string clientText() const;

    // The form values go into the page's own text only (http/FormValueInsertion.h).
    void sendPage(TFillText page);
    void sendFile(const std::string& path);
    void sendImage(std::string_view requestPath);
    void sendRedirect(const std::string& path);
    void sendFixed(std::string_view response);

    TConnection connection_;
    std::shared_ptr<const TGatewaySettings> settings_;
    TGatewayHost& host_;
    TResultPageBuilder buildPage_;
    TRequestOptions options_;
    const bool logToFile_;
    const bool ipFiltering_;
    std::string peerName_;
    std::string peerAddress_;
    TSearchForm form_;
    bool drainBeforeClose_ = false;
};
