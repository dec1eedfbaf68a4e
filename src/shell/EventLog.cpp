/*
 * Keeps the console's log lines and writes time-stamped records to the log file. TLogPane stores
 * the lines and bumps a revision that a view can watch. TEventLog adds each message to the pane
 * and, when logging is on, appends a record to LOGFILE, either at once or gathered between
 * BeginBatch and EndBatch. File failures are reported back into the pane, at most once per
 * interval for the same file.
 */
#include "shell/EventLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// For example, "a\r\nb\n" gives "a", "b" and a last empty line. The revision grows once per call,
// not once per line.
void TLogPane::Add(std::string_view message) {
    for (;;) {
        const std::size_t end = message.find_first_of("\r\n");
        const std::string_view line = message.substr(0, end);
        lines_.emplace_back(line);
        if (sink_) sink_(line);
        if (end == std::string_view::npos) break;
        const bool crlf =
            message[end] == '\r' && end + 1 < message.size() && message[end + 1] == '\n';
        message.remove_prefix(end + (crlf ? 2 : 1));
    }
    ++revision_;
}

void TLogPane::Clear() {
    lines_.clear();
    ++revision_;
}

std::string FormatLogRecord(const std::tm& localTime, std::string_view message) {
    char stamp[64];
    // tm_mon counts from 0 and tm_year from 1900, hence the adjustments.
    std::snprintf(stamp, sizeof stamp, "%02d.%02d.%04d %02d:%02d:%02d    ", localTime.tm_mday,
                  localTime.tm_mon + 1, localTime.tm_year + 1900, localTime.tm_hour,
                  localTime.tm_min, localTime.tm_sec);
    std::string record(stamp);
    record.append(message);
    record.append("\r\n");
    return record;
}

namespace {

// The record of `message` stamped with the current local time; false when the
// time cannot be had.
bool stampedRecord(std::string_view message, std::string& record) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // A local time that cannot be had is reported to callers as EOVERFLOW.
    if (localtime_r(&now, &local) == nullptr) return false;
    record = FormatLogRecord(local, message);
    return true;
}

}  // namespace

int AppendLogRecord(const std::string& fileName, std::string_view message) {
    std::string record;
    if (!stampedRecord(message, record)) return EOVERFLOW;
    return AppendLogRecords(fileName, record);
}

int AppendLogRecords(const std::string& fileName, std::string_view records) {
    const int fd = ::open(fileName.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) return errno;
    int error = 0;
    std::size_t done = 0;
    while (done < records.size()) {
        // A write can be partial, so the loop continues from where the last one stopped, retrying
        // on EINTR.
        const ssize_t n = ::write(fd, records.data() + done, records.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes counts as EIO, so the loop cannot spin.
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return error;
}

void TEventLog::BeginBatch() {
    batching_ = true;
}

void TEventLog::EndBatch() {
    batching_ = false;
    // Clearing batching_ first means records after EndBatch go straight to the file.
    writeBatch();
}

void TEventLog::writeBatch() {
    if (batch_.empty()) return;
    const int error = AppendLogRecords(batchFile_, batch_);
    batch_.clear();
    reportFileResult(error, batchFile_);
}

void TEventLog::appendToFile(std::string_view message) {
    if (!batching_) {
        reportFileResult(AppendLogRecord(settings_.LOGFILE, message), settings_.LOGFILE);
        return;
    }
    // When LOGFILE changes during a batch, the waiting records go to the old file before any
    // record for the new one is kept.
    if (batchFile_ != settings_.LOGFILE) {
        writeBatch();
        batchFile_ = settings_.LOGFILE;
    }
    std::string record;
    if (!stampedRecord(message, record)) {
        reportFileResult(EOVERFLOW, settings_.LOGFILE);
        return;
    }
    batch_ += record;
}

void TEventLog::reportFileResult(int error, const std::string& fileName) {
    if (error == 0) {
        // After a success, the next failure is reported at once.
        failedFile_.clear();
        return;
    }
    // Said in the pane (and so on stdout when headless), not in the file that
    // cannot take it; once a minute while the failure lasts.
    const auto now = std::chrono::steady_clock::now();
    // The same file failing again within kFileFailureInterval is not repeated in the pane; a
    // different file is reported at once.
    if (failedFile_ == fileName && now - lastFileFailure_ < kFileFailureInterval) return;
    failedFile_ = fileName;
    lastFileFailure_ = now;
    pane_.Add("Log: Can't write " + fileName + ": " + std::to_string(error) + " (" +
              std::strerror(error) + "); lines are shown here only");
}

void TEventLog::ConsoleLog(std::string_view message) {
    if (settings_.LOGFILE.empty()) return;
    // Once past the cap, the pane is emptied wholesale, not trimmed; request lines use the larger
    // kPaneLineLimit.
    if (pane_.LineCount() > kPaneLineCap) pane_.Clear();
    pane_.Add(message);
    if (settings_.LOGENABLED) appendToFile(message);
}

void TEventLog::RequestLog(std::string_view message, bool logEnabled) {
    if (settings_.LOGFILE.empty()) return;
    if (pane_.LineCount() > kPaneLineLimit) pane_.Clear();
    pane_.Add(message);
    if (logEnabled) appendToFile(message);
}
