/*
 * Splits mountinfo text into lines and parses each one into a TMountEntry. A field reader consumes
 * each line in place, one blank-separated field at a time. A line that lacks a field, or has no
 * "-" separator, is dropped without failing the whole parse. FindMount then picks the deepest
 * mount point that holds a path.
 */
#include "catalogue/MountTable.h"

namespace {

// Skips leading blanks and returns the text up to the next blank, leaving the rest of the line,
// blank included, for the next call. At the end of the line it returns empty, which callers treat
// as a missing field.
std::string_view nextField(std::string_view& line) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    const std::size_t end = line.find(' ');
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return field;
}

bool parseNumber(std::string_view text, unsigned& value) {
    // At most nine digits keeps the value below one billion, so it fits an unsigned without
    // overflow.
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// Whether `path` is `mountPoint` or lies below it.
bool holds(std::string_view mountPoint, std::string_view path) {
    // For example, "/mnt/a" holds "/mnt/a" and "/mnt/a/b" but not "/mnt/ab". "/" holds every
    // absolute path through its trailing slash.
    if (!path.starts_with(mountPoint)) return false;
    return path.size() == mountPoint.size() || mountPoint.ends_with('/') ||
           path[mountPoint.size()] == '/';
}

bool parseLine(std::string_view line, TMountEntry& entry) {
    nextField(line);  // mount ID
    nextField(line);  // parent ID
    const std::string_view device = nextField(line);
    const std::size_t colon = device.find(':');
    if (colon == std::string_view::npos || !parseNumber(device.substr(0, colon), entry.major) ||
        !parseNumber(device.substr(colon + 1), entry.minor))
        return false;
    const std::string_view root = nextField(line);
    const std::string_view mountPoint = nextField(line);
    if (!root.starts_with('/') || !mountPoint.starts_with('/')) return false;
    nextField(line);  // mount options
    // The number of optional fields varies, so fields are read until a lone "-". Reaching the end
    // of the line first marks the line as malformed.
    for (;;) {
        const std::string_view optional = nextField(line);
        if (optional.empty()) return false;
        if (optional == "-") break;
    }
    const std::string_view fsType = nextField(line);
    const std::string_view source = nextField(line);
    if (fsType.empty() || source.empty()) return false;
    entry.root = UnescapeMountField(root);
    entry.mountPoint = UnescapeMountField(mountPoint);
    entry.fsType = UnescapeMountField(fsType);
    entry.source = UnescapeMountField(source);
    return true;
}

}  // namespace

std::string UnescapeMountField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A first digit of at most '3' keeps the value at or below 0377 (255), so it fits one
        // byte. For example, "\040" gives 32, a blank. The test i + 3 < size makes sure all three
        // digits are present.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] <= '3' &&
            isOctal(field[i + 1]) && isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::vector<TMountEntry> ParseMountInfo(std::string_view text) {
    std::vector<TMountEntry> mounts;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a line feed is still parsed.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        TMountEntry entry;
        if (parseLine(line, entry)) mounts.push_back(std::move(entry));
    }
    return mounts;
}

const TMountEntry* FindMount(std::span<const TMountEntry> mounts, std::string_view path) {
    const TMountEntry* best = nullptr;
    for (const TMountEntry& m : mounts)
        if (holds(m.mountPoint, path) &&
            (best == nullptr || m.mountPoint.size() >= best->mountPoint.size()))
            best = &m;
    return best;
}
