#pragma once
// What a scan shows while it runs and when it ends: one progress line, redrawn in
// place on a terminal, and a summary.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "catalogue/Scan.h"

// "12.3 MiB" (B, KiB, MiB, GiB, TiB; one decimal from KiB on).
std::string FormatBytes(std::uint64_t bytes);

// The progress line: entries, content bytes, rates and the directory being
// scanned, shortened from the left with "..." so the line has at most `width`
// bytes (the path may be cut inside a UTF-8 character); control bytes show as "?".
std::string ProgressLine(const TScanTotals& totals, double seconds, std::string_view directory,
                         std::size_t width);

// The summary lines, each ended by "\n": what was indexed, the rates, and what
// was left out when something was.
std::string ScanSummary(const TScanTotals& totals, double seconds, std::string_view source,
                        std::string_view indexDir);

// Draws the progress line on a terminal: at most ten times a second, each time
// returning to the start of the line and clearing it.
class TScanProgress {
  public:
    // Draws on `out` only when `enabled`; `width` is the terminal's width.
    TScanProgress(std::FILE* out, bool enabled, std::size_t width);

    void Update(const TScanTotals& totals, std::string_view directory);
    // Erases the line, so that other text starts at the left edge; the next
    // Update draws it again.
    void Clear();
    double Seconds() const;

  private:
    using TClock = std::chrono::steady_clock;
    std::FILE* out_;
    bool enabled_;
    std::size_t width_;
    TClock::time_point start_;
    TClock::time_point lastDraw_;
    bool drawn_ = false;
};
