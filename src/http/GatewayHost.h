#pragma once
// What the acceptor and the request threads need from the process around them:
// the event log and the IP allow list, both owned by the main thread. Each call
// blocks until the main thread has carried it out.

#include <string>

class TGatewayHost {
  public:
    virtual ~TGatewayHost() = default;
    // The console log (acceptor lines).
    virtual void ConsoleLog(const std::string& message) = 0;
    // The request log; `logEnabled` is the request thread's own copy of LOGENABLED.
    virtual void RequestLog(const std::string& message, bool logEnabled) = 0;
    // True when the allow list holds `address` (dotted decimal).
    virtual bool IsAddressAllowed(const std::string& address) = 0;
};
