#include "http/THTTPRequest.h"

#include <exception>
#include <utility>

#include "http/FormValueInsertion.h"
#include "http/HtmlFiles.h"
#include "http/LogText.h"
#include "http/RequestRoute.h"
#include "http/Responses.h"
#include "indexfiles/FileRead.h"

THTTPRequest::THTTPRequest(int handle, std::shared_ptr<const TGatewaySettings> settings,
                           TGatewayHost& host, TResultPageBuilder buildPage,
                           TRequestOptions options)
    : connection_(handle),
      settings_(std::move(settings)),
      host_(host),
      buildPage_(std::move(buildPage)),
      options_(options),
      logToFile_(settings_->LOGENABLED),
      ipFiltering_(settings_->IPFENABLED) {}

void THTTPRequest::Run() {
    try {
        serve();
    } catch (const std::exception& e) {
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
    if (drainBeforeClose_ || connection_.HasPendingInput()) {
        connection_.FinishSending(options_.drainBytes, options_.drainTimeout);
    }
}

void THTTPRequest::log(const std::string& message) {
    host_.RequestLog(message, logToFile_);
}

std::string THTTPRequest::clientText() const {
    return "socket [" + std::to_string(connection_.Handle()) + "]  IP " + peerAddress_ +
           "  NAME : " + EscapeForLog(peerName_);
}

void THTTPRequest::serve() {
    const TReadResult read = ReadRequest(connection_.Handle(), options_.limits);
    if (read.status == TReadStatus::Failed || read.status == TReadStatus::TimedOut) {
        log("Request: Can't receive header: " + std::to_string(connection_.Handle()) + " " +
            std::to_string(read.error));
        return;
    }
    connection_.SetSendTimeout(options_.sendTimeout);
    TConnection::TPeer peer = connection_.Peer();
    peerAddress_ = std::move(peer.address);
    peerName_ = std::move(peer.name);

    if (ipFiltering_ && !host_.IsAddressAllowed(peerAddress_)) {
        log("Access denied : User: " + clientText());
        sendFixed(DenialPage());
        return;
    }
    log("Connect: " + clientText());
    if (read.status == TReadStatus::TooLarge) {
        drainBeforeClose_ = true;
        sendFixed(NotFoundAnswer(kPageCannotBeDisplayed));
        return;
    }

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
                default:
                    sendFixed(NotFoundAnswer(kPageCannotBeDisplayed));
            }
            return;
    }

    const bool isPost = route.method == THttpMethod::Post;
    form_ = ParseSearchForm(route.target, isPost);
    if (form_.querytext.empty()) {
        sendFile(StartPagePath(*settings_));
        return;
    }
    std::string line = std::string("Query (") + (isPost ? "POST" : "GET") + "): " + clientText() +
                       " Request: " + EscapeForLog(route.target);
    if (!form_.extension.empty()) line += " E: " + EscapeForLog(form_.extension);
    log(line);
    TFillText page = buildPage_(form_, *settings_, TSearchControl{});
    if (page.Empty()) {
        sendFixed(WaitPage());
    } else {
        sendPage(std::move(page));
    }
}

void THTTPRequest::sendPage(TFillText page) {
    try {
        InsertFormValues(page, form_);
        std::string response = PageHeader();
        response += page.Text();
        connection_.Send(response);
    } catch (const std::exception& e) {
        log(std::string("Error SendString: ") + e.what());
    }
}

void THTTPRequest::sendFile(const std::string& path) {
    try {
        std::string page;
        LoadFileToString(path, page);
        sendPage(page);
    } catch (const std::exception& e) {
        log(std::string("Error SendFile: ") + e.what());
    }
}

void THTTPRequest::sendImage(std::string_view requestPath) {
    try {
        const std::string file = ImageFilePath(*settings_, requestPath);
        if (!StaysInsideHtmlDir(*settings_, file)) {
            sendFixed(NotFoundAnswer(kPageCannotBeDisplayed));
            return;
        }
        std::string image;
        LoadFileToString(file, image);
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
        LoadFileToString(path, page);
        std::string response = RedirectHeader(FileNamePart(path));
        response += page;
        connection_.Send(response);
    } catch (const std::exception& e) {
        log(std::string("Error RedirectFile: ") + e.what());
    }
}

void THTTPRequest::sendFixed(std::string_view response) {
    connection_.Send(response);
}
