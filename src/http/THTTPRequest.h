#pragma once
// One request thread's work on a connection whose request the poller has read:
// identify the client, route, answer once and close.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "http/Connection.h"
#include "http/ConnectionWatch.h"
#include "http/FormDecoding.h"
#include "http/GatewayHost.h"
#include "http/HtmlFileCache.h"
#include "http/PeerNames.h"
#include "http/RequestReader.h"
#include "http/RequestRoute.h"
#include "http/ResultPageBuilder.h"
#include "http/SearchLanes.h"
#include "search/GatewaySettings.h"

struct TRequestOptions {
    TRequestLimits limits;
    // From accept to the whole request; 0: REQUEST_TIMEOUT.
    std::chrono::milliseconds requestTimeout{0};
    // Every send; a client that stops reading frees the thread after this.
    std::chrono::milliseconds sendTimeout{30000};
    // Reading what a client still sends after its answer, before the close.
    std::size_t drainBytes = 256 * 1024;
    std::chrono::milliseconds drainTimeout{1000};
};

class THTTPRequest {
  public:
    // Takes ownership of the connected socket `handle` from the client at
    // `peerAddress` (dotted decimal). LOGENABLED is copied from `settings` now;
    // `settings`, `host`, `names`, `watch` and `pages` must outlive the request.
    // Without `names` the peer name stays empty; without `watch` searches are not
    // cancelled when the client goes; without `pages` the start page is read for
    // each request.
    THTTPRequest(int handle, std::string peerAddress,
                 std::shared_ptr<const TGatewaySettings> settings, TGatewayHost& host,
                 TResultPageBuilder buildPage, TRequestOptions options = {},
                 TPeerNames* names = nullptr, TConnectionWatch* watch = nullptr,
                 THtmlFileCache* pages = nullptr);

    // Serves the request `read` and closes the connection. Never throws: an
    // unexpected failure is logged as "Error HTTPRequest: " and the connection
    // closed without an answer.
    void Run(const TReadResult& read);
    // The allow list refused the client: the "Access denied" line and the denial
    // page, with nothing read; then the close.
    void Deny();

    // Called before Run or Deny: an answer the client does not take at once, and
    // what the client still sends after it, are left to the caller (TakeLeftover)
    // instead of waited for here.
    void LeaveSlowClientsToCaller();
    // Called before Run: JSON searches wait for a slot in `lanes` (SearchLanes.h),
    // as the page builder's searches do in its own; without, they run at once.
    void UseSearchLanes(TSearchLanes* lanes) { searchLanes_ = lanes; }
    // Called before Run or Deny: the peer's name as the names' cache holds it
    // (`names` is not asked).
    void SetPeerName(std::string name);
    struct TLeftover {
        int handle = -1;     // -1: nothing left; the connection is closed
        std::string unsent;  // the rest of the answer
        TFileTail file;      // and then this part of a file (the caller closes it)
    };
    // After Run or Deny: the socket, when part of the answer is still to be sent
    // or the client's unread bytes must be read before the close (closing with
    // them would reset the connection and could lose the answer).
    TLeftover TakeLeftover();

  private:
    void serve(const TReadResult& read);
    void findPeerName();
    // Drains what the client still sends, so the close does not reset the answer.
    void finish();
    void log(const std::string& message);
    // "socket [N]  IP a.b.c.d  NAME : host"
    std::string clientText() const;

    // The form values go into the page's own text only (http/FormValueInsertion.h).
    void sendPage(TFillText page);
    // The start page's bytes, from `pages` when there is one.
    THtmlFileRead readStartPage(const std::string& path, std::string& page, int& error);
    void sendFile(const std::string& path);
    void sendImage(std::string_view requestPath);
    void sendRedirect(const std::string& path);
    // A catalogued file (SERVE_FILES): its head, then the file from the poller.
    void sendServedFile(std::string_view query, std::string_view request);
    // /api/search: the search form of the query, answered as JSON; logged as a search.
    void sendSearchJson(const TRoute& route, const TReadResult& read);
    void sendFixed(std::string_view response);

    TConnection connection_;
    std::shared_ptr<const TGatewaySettings> settings_;
    TGatewayHost& host_;
    TResultPageBuilder buildPage_;
    TSearchLanes* searchLanes_ = nullptr;
    TRequestOptions options_;
    TPeerNames* names_;
    TConnectionWatch* watch_;
    THtmlFileCache* pages_;
    const bool logToFile_;
    bool peerNameKnown_ = false;
    std::string peerName_;
    std::string peerAddress_;
    TSearchForm form_;
    bool drainBeforeClose_ = false;
    bool drainLater_ = false;
    bool needsDrain_ = false;
    // The client ended its sending side: nothing can wait unread.
    bool clientEnded_ = false;
};
