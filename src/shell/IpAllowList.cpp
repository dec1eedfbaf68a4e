/*
 * Reads the allow-list file once and keeps its entries in a set ordered without regard to ASCII
 * case, guarded by a shared mutex. LoadOnce reads the file, and AddLines splits and normalises the
 * lines under the exclusive lock. IsAddressAllowed and Text take the shared lock, so lookups from
 * several threads run alongside each other.
 */
#include "shell/IpAllowList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "shell/ClientAddress.h"

namespace {

unsigned char lowerAscii(char c) {
    // Only ASCII letters are folded; other bytes compare as they are.
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// The whole file; throws EAllowListError with the system's reason.
std::string readListFile(const std::string& path) {
    const auto fail = [&](int code) {
        throw EAllowListError("Exception CRIPF :Cannot read file \"" + path + "\". " +
                              std::strerror(code));
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fail(errno);
    struct stat info {};
    // Anything but a regular file is refused once opened: a directory reports EISDIR, and
    // everything else reports EINVAL.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int code = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        fail(code);
    }
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            fail(code);
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

}  // namespace

std::vector<std::string> SplitAllowListLines(std::string_view text) {
    std::vector<std::string> lines;
    // The loop stops once the text is used up, so "a\r\nb\n" gives just "a" and "b", while
    // "a\n\nb" keeps the empty middle line. An empty entry never matches, since IsAddressAllowed
    // turns down an empty address.
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crlf ? 2 : 1));
    }
    return lines;
}

bool TIpAllowList::CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = lowerAscii(a[i]), y = lowerAscii(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

std::optional<std::string> TIpAllowList::LoadOnce(const std::string& path) {
    if (loaded_) return std::nullopt;
    // Set before reading, so a throw from readListFile still leaves the list marked loaded, and
    // later calls return nullopt.
    loaded_ = true;
    AddLines(readListFile(path));
    return Text();
}

void TIpAllowList::AddLines(std::string_view text) {
    std::vector<std::string> lines = SplitAllowListLines(text);
    // The lines are split before the lock is taken, which keeps the exclusive section to the
    // inserts.
    const std::unique_lock lock(mutex_);
    for (std::string& line : lines) {
        // An IPv6 address may be written in any of its forms; it is kept in the one
        // a client address is given in. IPv4 lines stay exactly as written.
        if (line.find(':') != std::string::npos) {
            // A line that does not parse as an address is kept as written.
            if (std::optional<std::string> normal = NormalClientAddress(line)) {
                line = std::move(*normal);
            }
        }
        entries_.insert(std::move(line));
    }
}

bool TIpAllowList::IsAddressAllowed(std::string_view address) const {
    if (address.empty()) return false;
    const std::shared_lock lock(mutex_);
    if (entries_.find(address) != entries_.end()) return true;
    // Only addresses holding a colon are normalised and tried again.
    if (address.find(':') == std::string_view::npos) return false;
    const std::optional<std::string> normal = NormalClientAddress(address);
    return normal && entries_.find(*normal) != entries_.end();
}

std::string TIpAllowList::Text() const {
    const std::shared_lock lock(mutex_);
    std::string text;
    for (const std::string& entry : entries_) {
        text += entry;
        text += "\r\n";
    }
    return text;
}
