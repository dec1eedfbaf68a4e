#pragma once
// The event log: the console's log pane and the time-stamped log file. Used on
// the main thread only; other threads reach it through the main-thread queue.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "search/GatewaySettings.h"

// The lines shown in the console's log pane, oldest first.
class TLogPane {
  public:
    using LineSink = std::function<void(std::string_view line)>;

    // Every line added from now on is also handed to `sink` (the headless echo).
    void SetLineSink(LineSink sink) { sink_ = std::move(sink); }

    // Adds `message` as one line, or as several when it holds line breaks (CR LF,
    // LF or CR; a break at the end gives a last, empty line).
    void Add(std::string_view message);
    // Removes every line at once.
    void Clear();

    std::size_t LineCount() const { return lines_.size(); }
    const std::deque<std::string>& Lines() const { return lines_; }
    // Changes whenever the lines change, so a view redraws once for many lines.
    std::uint64_t Revision() const { return revision_; }

  private:
    std::deque<std::string> lines_;
    std::uint64_t revision_ = 0;
    LineSink sink_;
};

// One log-file record: "DD.MM.YYYY HH:NN:SS", four blanks, the message unchanged
// (its own line breaks included), CR LF.
std::string FormatLogRecord(const std::tm& localTime, std::string_view message);

// Appends the record of `message`, stamped with the current local time, to
// `fileName`, creating the file when needed; opened and closed for this one
// record. Returns 0, or the errno of the failure that lost the record.
int AppendLogRecord(const std::string& fileName, std::string_view message);
// The same for records already made (FormatLogRecord), in one write.
int AppendLogRecords(const std::string& fileName, std::string_view records);

class TEventLog {
  public:
    // The console log clears the pane wholesale once it holds more than this.
    static constexpr std::size_t kPaneLineCap = 5000;
    // Request lines alone never clear the pane below this, so a busy server
    // without console lines cannot grow it without bound.
    static constexpr std::size_t kPaneLineLimit = 20000;

    // `settings` (LOGFILE, LOGENABLED) and `pane` must outlive the log.
    TEventLog(const TGatewaySettings& settings, TLogPane& pane)
        : settings_(settings), pane_(pane) {}

    // Lines of the console, the allow-list loader and the acceptor.
    void ConsoleLog(std::string_view message);
    // Lines of a request thread; `logEnabled` is its copy of LOGENABLED.
    void RequestLog(std::string_view message, bool logEnabled);
    // Straight into the pane: no file record, no cap test (the start failure line).
    void PaneOnly(std::string_view message) { pane_.Add(message); }

    // Least time between two pane lines about a log file that cannot be written.
    static constexpr std::chrono::seconds kFileFailureInterval{60};

    // Between these, file records wait (stamped when they come, in their order)
    // and go to the file together at EndBatch: one open and write for a batch of
    // lines instead of one per line.
    void BeginBatch();
    void EndBatch();

  private:
    void appendToFile(std::string_view message);
    void writeBatch();
    void reportFileResult(int error, const std::string& fileName);

    const TGatewaySettings& settings_;
    std::chrono::steady_clock::time_point lastFileFailure_{};
    std::string failedFile_;  // the file of the last failure, empty after a success
    TLogPane& pane_;
    bool batching_ = false;
    std::string batchFile_;  // the file the waiting records go to
    std::string batch_;      // the waiting records
};
