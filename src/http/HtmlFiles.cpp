/*
 * Builds the start-page and image paths under HTML_DIR and checks by real path that a requested
 * file stays inside HTML_DIR. It also reads a whole file with plain POSIX calls. ReadHtmlFile uses
 * none of the path helpers and works on whatever path it gets.
 */
#include "http/HtmlFiles.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <memory>

#include "shell/ProgramPaths.h"

namespace {

// The canonical path, or empty when it cannot be resolved (missing, unreadable).
std::string realPath(const std::string& path) {
    // With a null buffer, realpath allocates the result itself, and the unique_ptr frees it with
    // free on both return paths.
    const std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr),
                                                            &::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

std::string StartPagePath(const TGatewaySettings& settings) {
    return ResolveDotPath(AddTrailingBackslash(settings.HTML_DIR)) + "index.html";
}

std::string_view FileNamePart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string ImageFilePath(const TGatewaySettings& settings, std::string_view requestPath) {
    if (!requestPath.empty() && (requestPath.front() == '/' || requestPath.front() == '\\')) {
        requestPath.remove_prefix(1);
    }
    return AddTrailingBackslash(settings.HTML_DIR) + std::string(requestPath);
}

bool StaysInsideHtmlDir(const TGatewaySettings& settings, const std::string& file) {
    if (file.find('\0') != std::string::npos) return false;
    const std::string realFile = realPath(file);
    // A file that cannot be resolved passes, since a later read of it finds nothing or fails.
    if (realFile.empty()) return true;
    // An empty HTML_DIR stands for the working directory.
    const std::string realDir = realPath(settings.HTML_DIR.empty() ? "." : settings.HTML_DIR);
    if (realDir.empty()) return false;
    // The root needs its own case: the test below would ask for a second '/' right after "/",
    // refusing every file.
    if (realDir == "/") return true;
    // The '/' after the prefix keeps /srv/html2/x out for HTML_DIR /srv/html: the prefix matches,
    // but the next character is '2'.
    return realFile.size() > realDir.size() && realFile.starts_with(realDir) &&
           realFile[realDir.size()] == '/';
}

THtmlFileRead ReadHtmlFile(const std::string& path, std::string& data, int& error) {
    data.clear();
    error = 0;
    // open would cut the path at the NUL, so such a path counts as missing.
    if (path.find('\0') != std::string::npos) return THtmlFileRead::Missing;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return error == ENOENT || error == ENOTDIR ? THtmlFileRead::Missing
                                                   : THtmlFileRead::Unreadable;
    }
    struct stat status {};
    // The size is only a reservation hint; the loop reads to end of file, so a file that grows
    // meanwhile still comes whole.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        data.reserve(static_cast<std::size_t>(status.st_size));
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errno;
            ::close(fd);
            // A failed read leaves no partial content behind.
            data.clear();
            return THtmlFileRead::Unreadable;
        }
        if (got == 0) break;
        data.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return THtmlFileRead::Read;
}
