#pragma once
// The host the acceptor and request threads see: log lines are posted to the
// main thread's queue, in order, without waiting for them to be written; the
// allow list answers on the calling thread.

#include "http/GatewayHost.h"
#include "shell/EventLog.h"
#include "shell/IpAllowList.h"
#include "shell/MainThreadQueue.h"

class TQueuedGatewayHost : public TGatewayHost {
  public:
    TQueuedGatewayHost(TMainThreadQueue& queue, TEventLog& log, const TIpAllowList& allowList)
        : queue_(queue), log_(log), allowList_(allowList) {}

    void ConsoleLog(const std::string& message) override {
        queue_.Post([this, message] { log_.ConsoleLog(message); });
    }
    void RequestLog(const std::string& message, bool logEnabled) override {
        queue_.Post([this, message, logEnabled] { log_.RequestLog(message, logEnabled); });
    }
    bool IsAddressAllowed(const std::string& address) override {
        return allowList_.IsAddressAllowed(address);
    }

  private:
    TMainThreadQueue& queue_;
    TEventLog& log_;
    const TIpAllowList& allowList_;
};
