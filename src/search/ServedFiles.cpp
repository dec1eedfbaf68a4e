#include "search/ServedFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <memory>

#include "indexfiles/IndexFileNames.h"
#include "indexfiles/IndexInfo.h"
#include "text/PathText.h"

namespace {

constexpr std::size_t kMaxCatalogueName = 255;

// Links one resolution follows at most, as the kernel's limit.
constexpr int kMostLinks = 40;

// Whether the link `link` may be followed: it belongs to the superuser or to the
// owner of what it leads to. Whoever may rename entries in a folder can put a
// link there; one to another user's files is not followed.
bool mayFollow(const std::string& link, const struct stat& linkInfo) {
    if (linkInfo.st_uid == 0) return true;
    struct stat target {};
    return ::stat(link.c_str(), &target) == 0 && target.st_uid == linkInfo.st_uid;
}

// The real path of `path` (absolute), as realpath gives it, following only links
// that mayFollow allows; nullopt for an empty or NUL-holding path, a missing
// entry, a link not followed, or too many links.
std::optional<std::string> realPath(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
    if (!path.starts_with('/')) {
        const std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
        if (!cwd) return std::nullopt;
        return realPath(std::string(cwd.get()) + "/" + std::string(path));
    }
    std::string resolved;  // without a trailing '/': "" is the root
    std::string rest(path);
    int links = 0;
    while (!rest.empty()) {
        const std::size_t start = rest.find_first_not_of('/');
        if (start == std::string::npos) break;
        const std::size_t end = rest.find('/', start);
        const std::string name = rest.substr(start, end - start);
        rest.erase(0, end == std::string::npos ? rest.size() : end);
        if (name == ".") continue;
        if (name == "..") {
            resolved.erase(std::min(resolved.size(), resolved.rfind('/')));
            continue;
        }
        const std::string next = resolved + "/" + name;
        struct stat info {};
        if (::lstat(next.c_str(), &info) != 0) return std::nullopt;
        if (!S_ISLNK(info.st_mode)) {
            resolved = next;
            continue;
        }
        if (++links > kMostLinks || !mayFollow(next, info)) return std::nullopt;
        std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
        const ssize_t length = ::readlink(next.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
        target.resize(static_cast<std::size_t>(length));
        if (target.starts_with('/')) resolved.clear();
        rest = target + "/" + rest;
    }
    if (resolved.empty()) return "/";
    // As realpath: "name/" must be a folder.
    struct stat info {};
    if (path.ends_with('/') && (::stat(resolved.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
        return std::nullopt;
    return resolved;
}

}  // namespace

bool IsCatalogueName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxCatalogueName && name.front() != '.' &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string CatalogueDirectory(const TGatewaySettings& settings, std::string_view name) {
    return AddTrailingBackslash(settings.INDEX_DIR) + std::string(name) + "/";
}

std::optional<std::string> ResolveRoot(std::string_view rootDir) {
    std::optional<std::string> root = realPath(rootDir);
    struct stat info {};
    if (!root || ::stat(root->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return root;
}

std::optional<std::string> CatalogueRoot(const TGatewaySettings& settings, std::string_view name) {
    if (!IsCatalogueName(name)) return std::nullopt;
    TIndexInfo info;
    try {
        ReadIndexInfo(CatalogueDirectory(settings, name) + kIndexInfoFileName, info);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return ResolveRoot(info.RootDir);
}

bool LiesBelow(std::string_view root, std::string_view path) {
    if (root.empty() || !path.starts_with(root)) return false;
    if (root.back() == '/') return path.size() > root.size();
    return path.size() > root.size() + 1 && path[root.size()] == '/';
}

int OpenResolvedPath(const std::string& path) {
    if (!path.starts_with('/') || path.find('\0') != std::string::npos) {
        errno = EINVAL;
        return -1;
    }
    int dir = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::string_view rest = path;
    for (;;) {
        if (dir < 0) return -1;
        while (rest.starts_with('/')) rest.remove_prefix(1);
        const std::size_t slash = rest.find('/');
        const bool file = slash == std::string_view::npos;
        const std::string name(rest.substr(0, slash));
        const int next = ::openat(dir, name.c_str(),
                                  (file ? O_RDONLY | O_NONBLOCK | O_NOCTTY : O_PATH | O_DIRECTORY) |
                                      O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(dir);
        errno = error;
        if (file) return next;
        dir = next;
        rest.remove_prefix(slash + 1);
    }
}

std::optional<std::string> ServableFilePath(const std::string& root, std::string_view path) {
    // A relative path would be taken from the working directory.
    if (!path.starts_with('/')) return std::nullopt;
    std::optional<std::string> resolved = realPath(path);
    if (!resolved || !LiesBelow(root, *resolved)) return std::nullopt;
    struct stat info {};
    if (::stat(resolved->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return resolved;
}
