/*
 * Formats a scan's progress line and final summary, and draws the line on a terminal at a limited
 * rate. All numbers pass through format, a snprintf wrapper with a 128-byte buffer; plural and
 * perSecond build counts and rates on top of it. TScanProgress keeps the start time for rates and
 * the time of its last draw. Clear has to be called before other output, so that text does not
 * continue after the progress line.
 */
#include "catalogue/ScanProgress.h"
#include "text/TerminalText.h"

#include <algorithm>
#include <cinttypes>

namespace {

std::string format(const char* pattern, auto... values) {
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, values...);
    // Output over 127 bytes is cut to what snprintf stored, and an encoding error gives an empty
    // string. The patterns here print only numbers and short unit names.
    return std::string(buffer, n < 0 ? 0 : std::min<std::size_t>(n, sizeof buffer - 1));
}

std::string plural(std::uint64_t n, std::string_view one, std::string_view many) {
    return format("%" PRIu64 " ", n) + std::string(n == 1 ? one : many);
}

double perSecond(std::uint64_t n, double seconds) {
    // A zero elapsed time gives a rate of 0 instead of a division by zero.
    return seconds > 0 ? static_cast<double>(n) / seconds : 0;
}

}  // namespace

std::string FormatBytes(std::uint64_t bytes) {
    if (bytes < 1024) return format("%" PRIu64 " B", bytes);
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // Divides by 1024 until the value is below 1024 or the unit is TiB, so larger sizes show as
    // thousands of TiB. For example, 1536 gives "1.5 KiB".
    while (value >= 1024 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    return format("%.1f %s", value, kUnits[unit]);
}

std::string ProgressLine(const TScanTotals& totals, double seconds, std::string_view directory,
                         std::size_t width) {
    const std::uint64_t entries = totals.files + totals.directories;
    std::string line =
        format("%" PRIu64 " files, %" PRIu64 " dirs, ", totals.files, totals.directories) +
        FormatBytes(totals.contentBytes) + " read, " +
        format("%.0f entries/s, ", perSecond(entries, seconds)) +
        FormatBytes(static_cast<std::uint64_t>(perSecond(totals.contentBytes, seconds))) + "/s  ";
    // When the numbers alone fill the width, the path is left out and the numbers are cut.
    if (line.size() >= width) return line.substr(0, width);
    const std::size_t room = width - line.size();
    // The path's tail is kept. For example, with room 10, a 20-byte path becomes "..." plus its
    // last 7 bytes; with room 3 or less, none of the path is shown.
    if (directory.size() <= room) {
        line += directory;
    } else if (room > 3) {
        line += "...";
        line += directory.substr(directory.size() - (room - 3));
    }
    // A name may hold any byte but "/" and NUL; a control byte would move the cursor.
    return TerminalSafe(line);
}

std::string ScanSummary(const TScanTotals& totals, double seconds, std::string_view source,
                        std::string_view indexDir) {
    const std::uint64_t entries = totals.files + totals.directories;
    std::string text = "Scanned " + std::string(source) + " into " + std::string(indexDir) + ": " +
                       plural(totals.directories, "directory", "directories") + ", " +
                       plural(totals.files, "file", "files") + " (" +
                       format("%" PRIu64, totals.contentFiles) + " read for content, " +
                       FormatBytes(totals.contentBytes) + "), " +
                       plural(totals.keywords, "keyword", "keywords") + "\n";
    text += format("%.1f s, %.0f entries/s, ", seconds, perSecond(entries, seconds)) +
            FormatBytes(static_cast<std::uint64_t>(perSecond(totals.contentBytes, seconds))) +
            "/s of content\n";
    std::string left;
    const auto note = [&](std::uint64_t n, std::string_view one, std::string_view many) {
        if (n == 0) return;
        if (!left.empty()) left += ", ";
        left += plural(n, one, many);
    };
    // Unreadable entries open the list with their own wording. note appends the other counts after
    // commas and skips zero counts.
    if (totals.unreadable > 0)
        left = "what could not be read of " + plural(totals.unreadable, "entry", "entries");
    note(totals.special, "symbolic link or special file", "symbolic links and special files");
    note(totals.otherDevices, "directory of another file system",
         "directories of other file systems");
    note(totals.loops, "directory loop", "directory loops");
    if (!left.empty()) text += "Left out: " + left + "\n";
    if (totals.replacedNames > 0)
        text += plural(totals.replacedNames, "name", "names") +
                " holding '|' or bytes 01 to 04 stored with '?' in their place\n";
    if (totals.clampedSizes > 0)
        text += plural(totals.clampedSizes, "file", "files") +
                " of 2 GiB or more stored with the size 2147483647\n";
    return text;
}

// The width is raised to at least 20, so that width_ - 1 in Update stays positive.
TScanProgress::TScanProgress(std::FILE* out, bool enabled, std::size_t width)
    : out_(out),
      enabled_(enabled),
      width_(std::max<std::size_t>(width, 20)),
      start_(TClock::now()),
      lastDraw_(start_) {}

void TScanProgress::Update(const TScanTotals& totals, std::string_view directory) {
    if (!enabled_) return;
    const TClock::time_point now = TClock::now();
    // The first Update after construction or Clear draws at once; later ones are skipped within
    // 100 ms of the last draw.
    if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    drawn_ = true;
    // One column short of the terminal width, so the line never reaches the last column.
    const std::string line = ProgressLine(totals, Seconds(), directory, width_ - 1);
    // "\r" returns to column 0 and ESC [K erases to the end of the line, so a shorter line leaves
    // nothing of the previous one.
    std::fprintf(out_, "\r\033[K%s", line.c_str());
    std::fflush(out_);
}

void TScanProgress::Clear() {
    if (!enabled_ || !drawn_) return;
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
    drawn_ = false;
}

double TScanProgress::Seconds() const {
    return std::chrono::duration<double>(TClock::now() - start_).count();
}
