#pragma once
// The console's service control over the acceptor: one acceptor per start.

#include <memory>
#include <vector>

#include "http/GatewayHost.h"
#include "http/TAcceptor.h"
#include "shell/GatewaySettings.h"
#include "shell/ServiceControl.h"

class TAcceptorService : public TServiceControl {
  public:
    TAcceptorService(const TGatewaySettings& settings, TGatewayHost& host)
        : settings_(settings), host_(host) {}

    void ClearListener() override;
    void StartListener() override;
    bool HasListener() const override { return current_ != nullptr; }
    void StopListener() override;

  private:
    const TGatewaySettings& settings_;
    TGatewayHost& host_;
    std::unique_ptr<TAcceptor> current_;
    // Acceptors of earlier starts, freed once their listening thread has ended:
    // freeing joins it, and a thread still waiting on the main thread would never end.
    std::vector<std::unique_ptr<TAcceptor>> retired_;
};
