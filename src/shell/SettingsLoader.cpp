/*
 * Fills TGatewaySettings from the CONFIG section of the settings file, key by key, with defaults.
 * Path keys read with `resolved` go through ResolveDotPath against the program directory; those
 * read with `path` are taken as written. The log and filter paths are checked at their place in
 * the sequence, and a failed check throws ESettingsError.
 */
#include "shell/SettingsLoader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "shell/ProfileFile.h"
#include "shell/ProgramPaths.h"

namespace {

// The whole of a regular file; empty when it is missing, unreadable or not a
// regular file (a FIFO must not block the start).
std::string readSettingsFile(const std::string& path) {
    // O_NONBLOCK does not change reads from a regular file; the fstat check rejects everything
    // else.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // On a read error the loop stops and the text read so far is returned.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return text;
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const std::string& path) {
    struct stat info {};
    // Anything that exists and is not a directory counts as a file.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool onlyBlanks(std::string_view s) {
    // An empty string also counts as blank, since find_first_not_of then returns npos.
    return s.find_first_not_of(" \t\v\f\r\n") == std::string_view::npos;
}

std::string quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

}  // namespace

void LoadGatewaySettingsText(TGatewaySettings& settings, std::string_view fileText,
                             const std::string& programDirectory) {
    const TProfileSection ini(fileText, "CONFIG");
    const std::string base = AddTrailingBackslash(programDirectory);
    // `path` gives the raw value or the fallback. `resolved` also sends the fallback through
    // ResolveDotPath.
    const auto path = [&](std::string_view key, std::string fallback) {
        return ini.ReadString(key).value_or(std::move(fallback));
    };
    const auto resolved = [&](std::string_view key, std::string fallback) {
        return ResolveDotPath(path(key, std::move(fallback)), programDirectory);
    };

    // Profile integers: decimal or 0x hexadecimal; missing or malformed gives the default shown.
    settings.HTTP_PORT = ini.ReadInteger("HTTP_PORT", 80);
    settings.RECEIVING_BUFFER = ini.ReadInteger("RECEIVING_BUFFER", 6000);
    settings.LOGENABLED = ini.ReadSwitch("LOGENABLED", false);

    const std::string defaultLog = base + "HTTPGATE.LOG";
    settings.LOGFILE = resolved("LOGFILE", defaultLog);
    // A LOGFILE that resolves to blank falls back to the default log name.
    if (onlyBlanks(settings.LOGFILE)) settings.LOGFILE = defaultLog;

    settings.HTML_DIR = resolved("HTML_DIR", base);
    settings.INDEX_DIR = resolved("INDEX_DIR", base + "INDEX");
    settings.ROOT_URL = path("ROOT_URL", "");
    settings.USE_BLANK = ini.ReadSwitch("USE_BLANK", true);

    // These keys use the strict syntax: signed decimal, or hexadecimal after '$'.
    settings.MAX_CONTENT_LENGTH = ini.ReadStrictInteger("MAX_CONTENT_LENGTH", 500);
    settings.BOLD_CONTENT = ini.ReadStrictInteger("BOLD_CONTENT", 1);
    settings.EXTRACT_CONTEXT = ini.ReadStrictInteger("EXTRACT_CONTEXT", 0);
    settings.MAX_LISTED_COUNT = ini.ReadStrictInteger("MAX_LISTED_COUNT", 1000);
    settings.DISPLAY_COUNT = ini.ReadStrictInteger("DISPLAY_COUNT", 20);
    settings.SEARCH_LEVEL = ini.ReadStrictInteger("SEARCH_LEVEL", 2);
    settings.SEARCH_LEVEL_AUTO = ini.ReadStrictInteger("SEARCH_LEVEL_AUTO", 0);
    settings.MAX_QUERY_WORDS = ini.ReadStrictInteger("MAX_QUERY_WORDS", 64);
    settings.SEARCH_TIME_LIMIT = ini.ReadStrictInteger("SEARCH_TIME_LIMIT", 10);

    // This check comes after HTML_DIR through SEARCH_LEVEL_AUTO have been set, so those keep their
    // new values on a throw.
    if (settings.LOGENABLED) {
        const std::string directory = DirectoryPart(settings.LOGFILE);
        if (!isDirectory(directory)) {
            throw ESettingsError("Directory : " + quoted(directory) + " for log not exist.");
        }
    }

    settings.IPFENABLED = ini.ReadSwitch("IPFENABLED", false);
    settings.IPFILTER = path("IPFILTER", base + "HTTPIP.DAT");
    settings.CDROM_MODE = ini.ReadSwitch("CDROM_MODE", false);

    // The directory is checked before the file, so a missing directory is reported as such.
    if (settings.IPFENABLED) {
        const std::string directory = DirectoryPart(settings.IPFILTER);
        if (!isDirectory(directory)) {
            throw ESettingsError("Directory : " + quoted(directory) +
                                 " for ip filtering not exist.");
        }
        if (!isFile(settings.IPFILTER)) {
            throw ESettingsError("File : " + quoted(settings.IPFILTER) +
                                 " for ip filtering not exist.");
        }
    }

    settings.ENABLECACHE = ini.ReadSwitch("ENABLECACHE", false);
    settings.CACHEDIR = resolved("CACHEDIR", base + "CACHE");
    settings.LISTEN_BACKLOG = ini.ReadInteger("LISTEN_BACKLOG", 0);
    settings.REQUEST_TIMEOUT = ini.ReadInteger("REQUEST_TIMEOUT", 30);
    settings.MAX_CONNECTIONS_PER_ADDRESS = ini.ReadInteger("MAX_CONNECTIONS_PER_ADDRESS", 32);
    settings.NAME_LOOKUPS = ini.ReadSwitch("NAME_LOOKUPS", true);
    // An empty default, still passed through ResolveDotPath.
    settings.LINK_MAP = resolved("LINK_MAP", "");
    settings.SERVE_FILES = ini.ReadSwitch("SERVE_FILES", false);
    settings.TRUSTED_PROXIES = path("TRUSTED_PROXIES", "");
    settings.INDEX_CACHE_MB = ini.ReadInteger("INDEX_CACHE_MB", 64);
}

void LoadGatewaySettings(TGatewaySettings& settings, const std::string& programDirectory) {
    const std::string file =
        AddTrailingBackslash(programDirectory) + std::string(kSettingsFileName);
    // A missing file gives empty text, so every key takes its default. LOGENABLED and IPFENABLED
    // then default off, and neither check can throw.
    LoadGatewaySettingsText(settings, readSettingsFile(file), programDirectory);
}

// Only the first byte is looked at: "c:\x" gives "C", "/usr/bin" gives empty.
std::string CdromDriveLetterOf(std::string_view executablePath) {
    if (executablePath.empty()) return {};
    const char c = executablePath[0];
    if (c >= 'A' && c <= 'Z') return std::string(1, c);
    if (c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c - 'a' + 'A'));
    return {};
}
