#pragma once
// The console's service control over the acceptor: one acceptor per start, all
// of them counting their connections against one cap and sharing the cache of
// client names.

#include <memory>
#include <vector>

#include "http/GatewayHost.h"
#include "http/TAcceptor.h"
#include "search/GatewaySettings.h"
#include "shell/ServiceControl.h"

class TAcceptorService : public TServiceControl {
  public:
    TAcceptorService(const TGatewaySettings& settings, TGatewayHost& host);

    void ClearListener() override;
    void StartListener() override;
    bool HasListener() const override { return current_ != nullptr; }
    void StopListener() override;
    bool ListenerFailed() const override { return current_ && current_->SetupFailed(); }
    TServiceCounts Counts() const override {
        return {shared_.connections->Admitted(), shared_.connections->Running()};
    }

  private:
    const TGatewaySettings& settings_;
    TGatewayHost& host_;
    TAcceptorShared shared_;
    std::unique_ptr<TAcceptor> current_;
    // Acceptors of earlier starts, freed once they have served their last
    // connection: freeing one waits for its threads.
    std::vector<std::unique_ptr<TAcceptor>> retired_;
};
