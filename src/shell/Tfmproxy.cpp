/*
 * Drives the console's start and stop. StartSequence loads the settings, logs the start lines and
 * warnings, builds a fresh index cache and starts the listener through TServiceControl, recording
 * a failure instead of throwing it. StopSequence stops the listener and then pauses through the
 * wait function. The click and timer handlers wrap these two and set the button states that Status
 * reads to tell a started service from a stopped one. Exit1Click stops and raises CloseRequested,
 * and the loop then calls FormDestroy.
 */
#include "shell/Tfmproxy.h"

#include <filesystem>
#include <system_error>

#include "query/IndexCache.h"
#include "search/LinkMap.h"
#include "shell/ProgramPaths.h"
#include "shell/SettingsLoader.h"
#include "shell/SettingsWarnings.h"

namespace {

// POSIX sockets have no version, description or status of their own to report.
constexpr std::string_view kSocketDescription = "POSIX sockets";
constexpr std::string_view kSocketStatus = "Running";

std::string bit(bool on) {
    return on ? "1" : "0";
}

}  // namespace

bool IsMinimizeParameter(std::string_view argument) {
    // Only ASCII a-z are upper-cased, so "min" and "Minimize" match but a two-character argument
    // never does.
    if (argument.size() < 3) return false;
    for (std::size_t i = 0; i < 3; ++i) {
        const char c = argument[i];
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper != "MIN"[i]) return false;
    }
    return true;
}

Tfmproxy::Tfmproxy(TGatewaySettings& settings, TEventLog& log, TIpAllowList& allowList,
                   TServiceControl& service, std::string programDirectory,
                   std::string executablePath, WaitFunction wait)
    : settings_(settings),
      log_(log),
      allowList_(allowList),
      service_(service),
      programDirectory_(std::move(programDirectory)),
      executablePath_(std::move(executablePath)),
      wait_(std::move(wait)) {}

void Tfmproxy::Timer1Timer() {
    if (!timer1Enabled_) return;
    // Cleared before starting, so the auto-start runs once even if the loop calls again.
    timer1Enabled_ = false;
    btnStartClick();
}

void Tfmproxy::btnStartClick() {
    StartSequence();
    // Set whether or not the start succeeded; a failed start still enables STOP, and Status then
    // reports Failed through StartFailed.
    controls_ = {.btnStart = false, .btnStop = true, .Start1 = false, .Stop1 = true};
}

void Tfmproxy::btnStopClick() {
    StopSequence();
    controls_ = {.btnStart = true, .btnStop = false, .Start1 = true, .Stop1 = false};
}

void Tfmproxy::Exit1Click() {
    btnStopClick();
    closeRequested_ = true;
}

void Tfmproxy::FormDestroy() {
    // Leaves the buttons as they are; StopSequence does nothing when no listener exists.
    StopSequence();
}

void Tfmproxy::loadAndStart() {
    LoadGatewaySettings(settings_, programDirectory_);
    // The drive letter is taken again from the executable's path on every load.
    if (settings_.CDROM_MODE) settings_.CdromDriveLetter = CdromDriveLetterOf(executablePath_);

    std::error_code ignored;
    // Errors are ignored, so a CACHE folder that cannot be made does not stop the start.
    std::filesystem::create_directories(AddTrailingBackslash(programDirectory_) + "CACHE", ignored);

    log_.ConsoleLog("Start");
    log_.ConsoleLog("Version: " + std::string(kGatewayVersion));
    log_.ConsoleLog("Socket  Version : 2.2");
    log_.ConsoleLog("Description     : " + std::string(kSocketDescription));
    log_.ConsoleLog("SystemStatus    : " + std::string(kSocketStatus));
    log_.ConsoleLog("port    : " + std::to_string(settings_.HTTP_PORT));
    log_.ConsoleLog("InBuff      : " + std::to_string(settings_.RECEIVING_BUFFER));
    log_.ConsoleLog("Loging      : " + bit(settings_.LOGENABLED));
    log_.ConsoleLog("IpFiltering : " + bit(settings_.IPFENABLED));
    log_.ConsoleLog("Caching     : " + bit(settings_.ENABLECACHE));

    service_.ClearListener();
    if (settings_.IPFENABLED) {
        if (const auto listText = allowList_.LoadOnce(settings_.IPFILTER)) {
            log_.ConsoleLog(*listText);
        }
    }
    // After the start lines above, so those keep their order.
    for (const std::string& line : SettingsWarnings(settings_, programDirectory_)) {
        log_.ConsoleLog(line);
    }
    if (startChecks_) {
        for (const std::string& line : startChecks_(settings_)) log_.ConsoleLog(line);
    }
    if (const std::string linkMapLine = LoadLinkMap(settings_); !linkMapLine.empty()) {
        log_.ConsoleLog(linkMapLine);
    }
    // Each start begins with an empty cache; the last one goes once the searches
    // still using it end.
    indexCache_ = settings_.INDEX_CACHE_MB > 0
                      ? std::make_shared<TIndexCache>(std::int64_t{settings_.INDEX_CACHE_MB} << 20)
                      : nullptr;
    settings_.IndexCache = indexCache_;
    service_.StartListener();
}

void Tfmproxy::StartSequence() {
    // Set first so that any exception leaves it true; startedAt_ changes only on success, so
    // uptime counts from the last good start.
    startFailed_ = true;
    try {
        loadAndStart();
        startFailed_ = false;
        startedAt_ = std::chrono::steady_clock::now();
    } catch (const std::exception& e) {
        log_.PaneOnly("Error - Start : " + std::string(e.what()));
    } catch (...) {
        log_.PaneOnly("Error - Start : unknown failure");
    }
}

TConsoleStatus Tfmproxy::Status(std::chrono::steady_clock::time_point now) const {
    TConsoleStatus status;
    status.port = ListeningPort(settings_.HTTP_PORT);
    // The buttons tell whether the user last started or stopped the service.
    if (controls_.btnStop) {
        // With STOP enabled the state is Failed or Running; otherwise it stays at TConsoleStatus's
        // default.
        status.state = StartFailed() ? TServiceState::Failed : TServiceState::Running;
    }
    if (status.state == TServiceState::Running) {
        status.uptime = std::chrono::duration_cast<std::chrono::seconds>(now - startedAt_);
    }
    const TServiceCounts counts = service_.Counts();
    status.requests = counts.requests;
    status.connections = counts.connections;
    return status;
}

void Tfmproxy::StopSequence() {
    // Nothing to stop and nothing logged when no listener exists.
    if (!service_.HasListener()) return;
    try {
        log_.ConsoleLog("Closing all connection ...");
        service_.StopListener();
        // The pause of kStopPause (500 ms) comes before "Stop." is logged; without a wait function
        // it is skipped.
        if (wait_) wait_(kStopPause);
        log_.ConsoleLog("Stop.");
    } catch (const std::exception& e) {
        log_.PaneOnly("Error - Stop: " + std::string(e.what()));
    } catch (...) {
        log_.PaneOnly("Error - Stop: unknown failure");
    }
}
