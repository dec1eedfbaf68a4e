/*
 * Implements the console's listener control by building a new TAcceptor for each start. Every
 * acceptor receives the same shared connection count, peer names and HTML file cache. A replaced
 * acceptor is parked in the retired list and freed only after it reports Finished. The constructor
 * raises the process's soft descriptor limit once.
 */
#include "AcceptorService.h"

#include <sys/resource.h>

#include <algorithm>

#include "http/ResultPageBuilder.h"

namespace {

// Each connection, parked or served, holds a descriptor: allow as many as the
// cap needs, within the hard limit.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    const rlim_t wanted = 2 * TAcceptor::kDefaultMaxConnections + 1024;
    // An unlimited soft limit, or one already high enough, is left alone. The new value never
    // exceeds the hard limit, and a failing setrlimit is ignored.
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        limit.rlim_cur =
            limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

TAcceptorService::TAcceptorService(const TGatewaySettings& settings, TGatewayHost& host)
    : settings_(settings),
      host_(host),
      shared_{std::make_shared<TConnectionCount>(), std::make_shared<TPeerNames>(),
              std::make_shared<THtmlFileCache>()} {
    raiseDescriptorLimit();
}

void TAcceptorService::ClearListener() {
    // Runs before a new start: the current acceptor moves to the retired list, then every retired
    // acceptor that has Finished is freed. HasListener is false afterwards.
    if (current_) retired_.push_back(std::move(current_));
    std::erase_if(retired_, [](const std::unique_ptr<TAcceptor>& a) { return a->Finished(); });
}

void TAcceptorService::StartListener() {
    auto acceptor =
        std::make_unique<TAcceptor>(settings_, host_, BuildSimpleFinderPage,
                                    TAcceptor::kDefaultMaxConnections, TRequestOptions{}, shared_);
    acceptor->Start();
    current_ = std::move(acceptor);
}

void TAcceptorService::StopListener() {
    if (current_) current_->Stop();
}
