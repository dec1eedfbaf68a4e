#include "AcceptorService.h"

#include <algorithm>

void TAcceptorService::ClearListener() {
    if (current_) retired_.push_back(std::move(current_));
    std::erase_if(retired_, [](const std::unique_ptr<TAcceptor>& a) { return a->Finished(); });
}

void TAcceptorService::StartListener() {
    auto acceptor = std::make_unique<TAcceptor>(settings_, host_);
    acceptor->Start();
    current_ = std::move(acceptor);
}

void TAcceptorService::StopListener() {
    if (current_) current_->Stop();
}
