/*
 * Answers one HTTP request whose bytes were already read. Run or Deny sends a single answer over
 * the owned TConnection, and finish then decides whether client input still waiting must be
 * drained before the close. serve logs the client, routes the request against ROOT_URL and picks a
 * sender. Searches build a page through buildPage_, or JSON through BuildSimpleFinderJson, while a
 * TWatchGuard keeps the connection watched so that a departed client sets the cancel flag. When
 * LeaveSlowClientsToCaller was called first, the socket is left non-blocking and TakeLeftover
 * afterwards hands back the socket, its unsent bytes and any file tail.
 */
#include "http/THTTPRequest.h"

#include <cstring>
#include <exception>
#include <utility>

#include "http/ByteRange.h"
#include "http/CatalogueAnswers.h"
#include "http/FormValueInsertion.h"
#include "http/HtmlFiles.h"
#include "http/LogText.h"
#include "http/RequestRoute.h"
#include "http/Responses.h"
#include "http/ServedFileAnswer.h"
#include "query/ProblemLog.h"

namespace {

constexpr std::string_view kJsonContentTypeLine = "Content-type: application/json; charset=utf-8";

// Ends the watch of a connection when the search is over, however it ends.
class TWatchGuard {
  public:
    // Registers only when a watch exists; key 0 then marks that nothing was registered, and the
    // destructor skips Unwatch.
    TWatchGuard(TConnectionWatch* watch, int handle, std::shared_ptr<std::atomic<bool>> gone,
                bool endCounts)
        : watch_(watch), key_(watch ? watch->Watch(handle, std::move(gone), endCounts) : 0) {}
    ~TWatchGuard() {
        if (watch_) watch_->Unwatch(key_);
    }
    TWatchGuard(const TWatchGuard&) = delete;
    TWatchGuard& operator=(const TWatchGuard&) = delete;

  private:
    TConnectionWatch* watch_;
    std::uint64_t key_;
};

void reportUnreadable(const std::string& what, const std::string& path, int error) {
    // An error of 0 means the file was absent, so the report says "not found" instead of a system
    // text.
    ReportProblem("html file " + path, "Can't read " + what + " \"" + path + "\": " +
                                           (error != 0 ? std::strerror(error) : "not found"));
}

}  // namespace

// logToFile_ is read from settings_ after the move, which works because settings_ is declared, and
// so initialised, before it; later setting changes do not alter this request's logging.
THTTPRequest::THTTPRequest(int handle, std::string peerAddress,
                           std::shared_ptr<const TGatewaySettings> settings, TGatewayHost& host,
                           TResultPageBuilder buildPage, TRequestOptions options, TPeerNames* names,
                           TConnectionWatch* watch, THtmlFileCache* pages)
    : connection_(handle),
      settings_(std::move(settings)),
      host_(host),
      buildPage_(std::move(buildPage)),
      options_(options),
      names_(names),
      watch_(watch),
      pages_(pages),
      logToFile_(settings_->LOGENABLED),
      peerAddress_(std::move(peerAddress)) {}

void THTTPRequest::Run(const TReadResult& read) {
    // Only a complete read can record that the client ended its sending; after any other read,
    // finish still checks for pending input.
    clientEnded_ = read.status == TReadStatus::Complete && read.clientEnded;
    try {
        // With drainLater_ the socket stays non-blocking so a slow client never holds this thread;
        // the caller picks up the rest through TakeLeftover.
        if (!drainLater_) connection_.SetBlocking();
        serve(read);
    } catch (const std::exception& e) {
        // Logging may itself throw; the inner catch keeps Run from throwing, so finish always
        // runs.
        try {
            log(std::string("Error HTTPRequest: ") + e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            log("Error HTTPRequest: unknown failure");
        } catch (...) {
        }
    }
    finish();
}

void THTTPRequest::Deny() {
    try {
        // Deny bypasses serve, so it sets blocking mode and the send time-out itself.
        if (!drainLater_) {
            connection_.SetBlocking();
            connection_.SetSendTimeout(options_.sendTimeout);
        }
        // The name is looked up first so the "Access denied" line carries it.
        findPeerName();
        log("Access denied : User: " + clientText());
        sendFixed(DenialPage());
    } catch (...) {
    }
    finish();
}

void THTTPRequest::finish() {
    // Drain when an oversized request left bytes unread, or when the client has not ended sending
    // and input is waiting. For example, a TooLarge request sets drainBeforeClose_, and up to
    // drainBytes (256 KiB by default) are read before the close.
    needsDrain_ = drainBeforeClose_ || (!clientEnded_ && connection_.HasPendingInput());
    // With drainLater_ only needsDrain_ is recorded; TakeLeftover then keeps the socket for the
    // caller to drain.
    if (needsDrain_ && !drainLater_) {
        connection_.FinishSending(options_.drainBytes, options_.drainTimeout);
    }
}

void THTTPRequest::LeaveSlowClientsToCaller() {
    drainLater_ = true;
    connection_.KeepUnsent();
}

THTTPRequest::TLeftover THTTPRequest::TakeLeftover() {
    TLeftover leftover;
    // Without LeaveSlowClientsToCaller, finish has already drained, so the leftover keeps handle
    // -1.
    if (!drainLater_) return leftover;
    leftover.unsent = connection_.TakeUnsent();
    leftover.file = connection_.TakeFileTail();
    // The socket is released only when something remains to send or drain; otherwise it closes
    // with this object.
    if (needsDrain_ || !leftover.unsent.empty() || leftover.file.file >= 0) {
        leftover.handle = connection_.Release();
    }
    return leftover;
}

void THTTPRequest::SetPeerName(std::string name) {
    peerName_ = std::move(name);
    // peerNameKnown_ stops findPeerName from asking names_ again, even when the given name is
    // empty.
    peerNameKnown_ = true;
}

void THTTPRequest::findPeerName() {
    if (names_ != nullptr && !peerNameKnown_) peerName_ = names_->Find(peerAddress_);
}

void THTTPRequest::log(const std::string& message) {
    host_.RequestLog(message, logToFile_);
}

std::string THTTPRequest::clientText() const {
    return "socket [" + std::to_string(connection_.Handle()) + "]  IP " + peerAddress_ +
           "  NAME : " + EscapeForLog(peerName_);
}

void THTTPRequest::serve(const TReadResult& read) {
    // Failed and timed-out reads get no answer, only a log line with the socket number and error
    // number.
    if (read.status == TReadStatus::Failed || read.status == TReadStatus::TimedOut) {
        log("Request: Can't receive header: " + std::to_string(connection_.Handle()) + " " +
            std::to_string(read.error));
        return;
    }
    // Sends that never wait (the caller takes what the socket does not) need no time-out.
    if (!drainLater_) connection_.SetSendTimeout(options_.sendTimeout);
    findPeerName();
    log("Connect: " + clientText());
    if (read.status == TReadStatus::TooLarge) {
        // An oversized request gets the not-found page, and its unread remainder is drained before
        // the close.
        drainBeforeClose_ = true;
        sendFixed(NotFoundAnswer(kPageCannotBeDisplayed));
        return;
    }

    // Only Search falls through past this switch; every other kind returns inside it.
    const TRoute route = RouteRequest(read.request, settings_->ROOT_URL);
    switch (route.kind) {
        case TRouteKind::Unrecognised:
            log("Access denied : User: " + clientText());
            sendFixed(NotFoundAnswer(kContactAdministrator));
            return;
        case TRouteKind::Wait:
            sendFixed(WaitPage());
            return;
        case TRouteKind::Search:
            break;
        case TRouteKind::SearchApi:
            sendSearchJson(route, read);
            return;
        // The remaining kinds are logged as GET queries; a kind not listed below gets the
        // not-found page.
        default:
            log("Query (GET): " + clientText() + " Request: " + EscapeForLog(route.path));
            switch (route.kind) {
                case TRouteKind::Redirect:
                    sendRedirect(StartPagePath(*settings_));
                    break;
                case TRouteKind::StartPage:
                    sendFile(StartPagePath(*settings_));
                    break;
                case TRouteKind::Image:
                    sendImage(route.target);
                    break;
                case TRouteKind::ServedFile:
                    sendServedFile(route.target, read.request);
                    break;
                case TRouteKind::Catalogues:
                case TRouteKind::CataloguesApi:
                case TRouteKind::Browse:
                case TRouteKind::OpenSearch:
                    sendFixed(AnswerCatalogueRoute(route, read.request, *settings_));
                    break;
                default:
                    sendFixed(NotFoundAnswer(kPageCannotBeDisplayed));
            }
            return;
    }

    const bool isPost = route.method == THttpMethod::Post;
    form_ = ParseSearchForm(route);
    // A form with no query text shows the start page instead of searching.
    if (form_.querytext.empty()) {
        sendFile(StartPagePath(*settings_));
        return;
    }
    std::string line = std::string("Query (") + (isPost ? "POST" : "GET") + "): " + clientText() +
                       " Request: " + EscapeForLog(route.target);
    if (!form_.extension.empty()) line += " E: " + EscapeForLog(form_.extension);
    log(line);
    // A client that ended its sending side with the request may still wait for
    // the answer; then only a failed or reset connection cancels its search.
    const auto clientGone = std::make_shared<std::atomic<bool>>(false);
    TSearchControl control;
    control.cancelled = clientGone;
    const bool endedBefore = read.clientEnded || connection_.ClientEnded();
    // endCounts is false when the client had already ended its sending side, so that end counts as
    // normal and only a failure or reset sets clientGone.
    const TWatchGuard watching(watch_, connection_.Handle(), clientGone, !endedBefore);
    // buildPage_ runs the search with control.cancelled as its cancel flag; an empty page is
    // answered with the wait page.
    TFillText page = buildPage_(form_, *settings_, control);
    if (page.Empty()) {
        sendFixed(WaitPage());
    } else {
        sendPage(std::move(page));
    }
}

void THTTPRequest::sendSearchJson(const TRoute& route, const TReadResult& read) {
    form_ = ParseSearchForm(route);
    std::string line = "Query (GET): " + clientText() + " Request: " + EscapeForLog(route.path);
    if (!form_.extension.empty()) line += " E: " + EscapeForLog(form_.extension);
    log(line);
    const auto clientGone = std::make_shared<std::atomic<bool>>(false);
    TSearchControl control;
    control.cancelled = clientGone;
    const bool endedBefore = read.clientEnded || connection_.ClientEnded();
    const TWatchGuard watching(watch_, connection_.Handle(), clientGone, !endedBefore);
    try {
        std::string json;
        const auto search = [&] { json = BuildSimpleFinderJson(form_, *settings_, control); };
        // Without lanes the search runs on this thread at once; with lanes, Run queues it and
        // returns false when the client left while waiting, and then nothing is sent.
        if (searchLanes_ == nullptr) {
            search();
        } else if (!searchLanes_->Run(form_, *settings_, control, search)) {
            return;  // the client went while the search waited
        }
        if (json.empty()) return;  // cancelled: nobody is waiting
        // The JSON answer reuses the image header with the JSON content type line.
        connection_.Send(ImageHeader(kJsonContentTypeLine) + json);
    } catch (const std::exception& e) {
        log(std::string("Error SendString: ") + e.what());
    }
}

void THTTPRequest::sendPage(TFillText page) {
    try {
        // Form values are inserted into the page text before the header is prepended.
        InsertFormValues(page, form_);
        std::string response = PageHeader();
        response += page.Text();
        connection_.Send(response);
    } catch (const std::exception& e) {
        log(std::string("Error SendString: ") + e.what());
    }
}

THtmlFileRead THTTPRequest::readStartPage(const std::string& path, std::string& page, int& error) {
    // Without a cache the file is read on each request; with one, the shared bytes are copied, and
    // a null result leaves page empty.
    if (pages_ == nullptr) return ReadHtmlFile(path, page, error);
    std::shared_ptr<const std::string> bytes;
    const THtmlFileRead read = pages_->Read(path, bytes, error);
    page = bytes ? *bytes : std::string();
    return read;
}

void THTTPRequest::sendFile(const std::string& path) {
    try {
        std::string page;
        int error = 0;
        if (readStartPage(path, page, error) != THtmlFileRead::Read) {
            // The failure goes to the problem log; sendPage below still runs with whatever page
            // holds.
            reportUnreadable("the start page", path, error);
        }
        sendPage(page);
    } catch (const std::exception& e) {
        log(std::string("Error SendFile: ") + e.what());
    }
}

void THTTPRequest::sendImage(std::string_view requestPath) {
    try {
        const std::string file = ImageFilePath(*settings_, requestPath);
        // The resolved path must stay inside the HTML directory; otherwise the not-found page goes
        // out without any read.
        if (!StaysInsideHtmlDir(*settings_, file)) {
            sendFixed(NotFoundAnswer(kPageCannotBeDisplayed));
            return;
        }
        std::string image;
        int error = 0;
        const THtmlFileRead read = ReadHtmlFile(file, image, error);
        if (read != THtmlFileRead::Read) {
            // Only an unreadable file is reported; a missing one just gets the not-found page.
            if (read == THtmlFileRead::Unreadable) reportUnreadable("the image", file, error);
            sendFixed(NotFoundAnswer(kPageCannotBeDisplayed));
            return;
        }
        std::string response = ImageHeader(ImageContentTypeLine(file));
        response += image;
        connection_.Send(response);
    } catch (const std::exception& e) {
        log(std::string("Error SendImage: ") + e.what());
    }
}

void THTTPRequest::sendRedirect(const std::string& path) {
    try {
        std::string page;
        int error = 0;
        if (readStartPage(path, page, error) != THtmlFileRead::Read) {
            reportUnreadable("the start page", path, error);
        }
        // The redirect header names only the file-name part of the start page path, with the page
        // as body.
        std::string response = RedirectHeader(FileNamePart(path));
        response += page;
        connection_.Send(response);
    } catch (const std::exception& e) {
        log(std::string("Error RedirectFile: ") + e.what());
    }
}

void THTTPRequest::sendServedFile(std::string_view query, std::string_view request) {
    try {
        TServedFileAnswer answer =
            AnswerServedFile(*settings_, query, RequestHeaderValue(request, "Range"));
        if (!answer.logLine.empty()) log(answer.logLine + " to " + clientText());
        // The file follows only when the head was sent and a file is open; std::exchange hands the
        // tail to SendFile and empties answer.body, so CloseFileTail closes the file only when it
        // was not handed over.
        if (connection_.Send(answer.head) && answer.body.file >= 0) {
            connection_.SendFile(std::exchange(answer.body, TFileTail{}));
        }
        CloseFileTail(answer.body);
    } catch (const std::exception& e) {
        log(std::string("Error SendFile: ") + e.what());
    }
}

// There is no catch here: a throw reaches Run's handlers, and in Deny it is swallowed.
void THTTPRequest::sendFixed(std::string_view response) {
    connection_.Send(response);
}
