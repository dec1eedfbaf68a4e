/*
 * Reads and applies the LINK_MAP file. LoadLinkMap clears any earlier map and reads the file
 * through readMapFile, which accepts only a regular file within a byte cap. TLinkMap::Parse turns
 * the text into entries kept in file order. The result is stored in the settings as a shared const
 * map, and a line for the log is returned. Match scans the entries in order, so "/srv/" listed
 * before "/srv/share/" takes every path under both.
 */
#include "search/LinkMap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A link map is a short list written by hand; a larger file is refused whole.
constexpr std::size_t kMaxLinkMapBytes = 1024 * 1024;

std::string_view trimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    // A line of only blanks gives an empty view, which Parse then skips as blank.
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The whole regular file, or the errno value why not. O_NONBLOCK: a FIFO must not
// hold the start.
int readMapFile(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    int error = 0;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        error = EINVAL;
    } else if (static_cast<std::uint64_t>(info.st_size) > kMaxLinkMapBytes) {
        error = EFBIG;
    }
    char buffer[8192];
    while (error == 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried; a read of 0 bytes ends the file.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > kMaxLinkMapBytes) error = EFBIG;
    }
    ::close(fd);
    return error;
}

}  // namespace

TLinkMap TLinkMap::Parse(std::string_view text, std::size_t* skipped) {
    TLinkMap map;
    std::size_t bad = 0;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos) {
            text = {};
        } else {
            // A CR followed by LF is one line end, while a lone CR or LF ends a line by itself, so
            // CR CR between two lines leaves an empty line between them.
            const bool crLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
            text.remove_prefix(end + (crLf ? 2 : 1));
        }
        line = trimBlanks(line);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        const std::size_t equals = line.find('=');
        const std::string_view prefix =
            trimBlanks(line.substr(0, equals == std::string_view::npos ? 0 : equals));
        if (prefix.empty()) {
            ++bad;
            continue;
        }
        map.entries_.push_back(
            {std::string(prefix), std::string(trimBlanks(line.substr(equals + 1)))});
    }
    if (skipped != nullptr) *skipped = bad;
    return map;
}

const TLinkMapEntry* TLinkMap::Match(std::string_view path) const {
    for (const TLinkMapEntry& entry : entries_) {
        if (path.starts_with(entry.pathPrefix)) return &entry;
    }
    return nullptr;
}

std::string LoadLinkMap(TGatewaySettings& settings) {
    // The map is cleared first, so a failed read leaves no map from an earlier load.
    settings.LinkMap.reset();
    if (settings.LINK_MAP.empty()) return {};
    std::string text;
    const std::string shown = "\"" + settings.LINK_MAP + "\"";
    if (const int error = readMapFile(settings.LINK_MAP, text); error != 0) {
        return "Link map    : Can't read " + shown + ": " + std::strerror(error) +
               "; file links are not mapped";
    }
    std::size_t skipped = 0;
    auto map = std::make_shared<TLinkMap>(TLinkMap::Parse(text, &skipped));
    std::string line =
        "Link map    : " + std::to_string(map->Entries().size()) + " prefixes from " + shown;
    if (skipped > 0) line += " (" + std::to_string(skipped) + " lines without path-prefix=url)";
    settings.LinkMap = std::move(map);
    return line;
}
