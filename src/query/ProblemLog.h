#pragma once
// Problems met while serving that would otherwise pass without a word: an index
// that cannot be read, a missing template or image, a log file that cannot be
// written. The program installs the sink (the gateway: its event log; the
// catalogue tool: stderr). Each cause is reported at most once a minute, so a
// problem met by every request does not flood the log.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

using TProblemSink = std::function<void(const std::string& line)>;

// Replaces the sink; an empty sink drops reports. Safe from any thread.
void SetProblemSink(TProblemSink sink);

// Hands `line` to the sink unless a report of the same `cause` went out less
// than `interval` ago. `cause` names the problem and where it is (e.g. the
// index directory's path), not the line's wording.
void ReportProblem(std::string_view cause, const std::string& line,
                   std::chrono::seconds interval = std::chrono::seconds(60));

// Forgets every cause (tests).
void ResetProblemReports();
