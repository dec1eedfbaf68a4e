#pragma once
// The server console's logic, apart from any drawing: the start and stop
// sequences, the auto-start, and the enabled states of the START and STOP
// buttons and menu items. Handlers keep the names of the console window's
// design; all of them run on the main thread.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "search/GatewaySettings.h"
#include "shell/ConsoleStatus.h"
#include "shell/EventLog.h"
#include "shell/IpAllowList.h"
#include "shell/ServiceControl.h"

// True when `argument`'s first three characters, upper-cased, are "MIN".
bool IsMinimizeParameter(std::string_view argument);

inline constexpr std::string_view kConsoleCaption = "HTTP Mirelund server";
inline constexpr std::string_view kGatewayVersion = "0.81";

struct TConsoleControls {
    bool btnStart = true;
    bool btnStop = false;
    bool Start1 = true;
    bool Stop1 = false;
};

class Tfmproxy {
  public:
    using WaitFunction = std::function<void(std::chrono::milliseconds)>;
    // Lines about what the service will serve from, written by each start after
    // the start lines (http/ServingWarnings.h).
    using StartChecks = std::function<std::vector<std::string>(const TGatewaySettings&)>;

    // Everything given must outlive the console. `wait` is the stop sequence's
    // pause; the program's loop keeps serving worker threads' calls meanwhile.
    Tfmproxy(TGatewaySettings& settings, TEventLog& log, TIpAllowList& allowList,
             TServiceControl& service, std::string programDirectory, std::string executablePath,
             WaitFunction wait);

    void SetStartChecks(StartChecks checks) { startChecks_ = std::move(checks); }

    // The auto-start, 20 ms after the console exists: runs once.
    void Timer1Timer();
    void btnStartClick();
    void btnStopClick();
    // STOP, then the console closes (CloseRequested); the loop then calls FormDestroy.
    void Exit1Click();
    // The console goes away: the stop sequence.
    void FormDestroy();

    void StartSequence();
    void StopSequence();

    const TConsoleControls& Controls() const { return controls_; }
    // The status line's facts at `now`.
    TConsoleStatus Status(std::chrono::steady_clock::time_point now) const;
    bool Timer1Enabled() const { return timer1Enabled_; }
    bool CloseRequested() const { return closeRequested_; }
    // True when the latest start failed: its sequence threw, or its listener could
    // not set itself up. A headless console then ends the program.
    bool StartFailed() const { return startFailed_ || service_.ListenerFailed(); }

    static constexpr std::chrono::milliseconds kStopPause{500};

  private:
    void loadAndStart();

    TGatewaySettings& settings_;
    TEventLog& log_;
    TIpAllowList& allowList_;
    TServiceControl& service_;
    std::string programDirectory_;
    std::string executablePath_;
    WaitFunction wait_;
    StartChecks startChecks_;
    TConsoleControls controls_;
    bool timer1Enabled_ = true;
    bool closeRequested_ = false;
    bool startFailed_ = false;
    std::chrono::steady_clock::time_point startedAt_{};
    // What searches keep of the index files between them (INDEX_CACHE_MB).
    std::shared_ptr<TIndexCache> indexCache_;
};
