#pragma once
// The host the acceptor and request threads see: every call is carried out on
// the main thread through its queue, on the event log and the allow list there.

#include "http/GatewayHost.h"
#include "shell/EventLog.h"
#include "shell/IpAllowList.h"
#include "shell/MainThreadQueue.h"

class TQueuedGatewayHost : public TGatewayHost {
  public:
    TQueuedGatewayHost(TMainThreadQueue& queue, TEventLog& log, const TIpAllowList& allowList)
        : queue_(queue), log_(log), allowList_(allowList) {}

    void ConsoleLog(const std::string& message) override {
        queue_.Call([&] { log_.ConsoleLog(message); });
    }
    void RequestLog(const std::string& message, bool logEnabled) override {
        queue_.Call([&] { log_.RequestLog(message, logEnabled); });
    }
    bool IsAddressAllowed(const std::string& address) override {
        bool allowed = false;
        queue_.Call([&] { allowed = allowList_.IsAddressAllowed(address); });
        return allowed;
    }

  private:
    TMainThreadQueue& queue_;
    TEventLog& log_;
    const TIpAllowList& allowList_;
};
