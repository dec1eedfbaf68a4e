#pragma once
// What the acceptor and the request threads need from the process around them:
// the event log and the IP allow list, both owned by the main thread. Log lines
// keep the order in which one thread writes them; none of the calls waits for
// the main thread to be free.

#include <string>

class TGatewayHost {
  public:
    virtual ~TGatewayHost() = default;
    // The console log (acceptor lines).
    virtual void ConsoleLog(const std::string& message) = 0;
    // The request log; `logEnabled` is the request thread's own copy of LOGENABLED.
    virtual void RequestLog(const std::string& message, bool logEnabled) = 0;
    // True when the allow list holds `address` (shell/ClientAddress.h).
    virtual bool IsAddressAllowed(const std::string& address) = 0;
};
