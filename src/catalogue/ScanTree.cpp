#include "catalogue/ScanTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

class TFd {
  public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFd(TFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TFd& operator=(TFd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int Get() const { return fd_; }

  private:
    int fd_;
};

struct TFrame {
    TFd fd;
    std::vector<std::string> names;
    std::size_t next = 0;
    std::size_t pathLength = 0;  // of the directory's path
    dev_t device = 0;
    ino_t inode = 0;
};

// The names in the directory open as `fd`, sorted; false with errno set when it
// cannot be listed.
bool listDirectory(int fd, std::vector<std::string>& names) {
    const int copy = ::dup(fd);
    if (copy < 0) return false;
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        const int error = errno;
        ::close(copy);
        errno = error;
        return false;
    }
    errno = 0;
    while (const dirent* d = ::readdir(dir)) {
        const std::string_view name = d->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    errno = error;
    if (error != 0) return false;
    std::sort(names.begin(), names.end());
    return true;
}

std::string_view lastName(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

}  // namespace

void WalkTree(const std::string& root, TTreeVisitor& visitor, const TWalkOptions& options) {
    TFd rootFd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (rootFd.Get() < 0 || ::fstat(rootFd.Get(), &status) != 0)
        throw std::system_error(errno, std::generic_category(), root);
    const dev_t device = status.st_dev;

    std::string path = root;
    visitor.Directory({path, lastName(root), status, -1});
    std::vector<TFrame> stack;
    {
        TFrame frame{std::move(rootFd), {}, 0, path.size(), status.st_dev, status.st_ino};
        if (!listDirectory(frame.fd.Get(), frame.names)) {
            visitor.Skipped(path, ETreeSkip::Unreadable, errno);
            return;
        }
        stack.push_back(std::move(frame));
    }

    const auto isExcluded = [&](const struct stat& s) {
        return std::find(options.excluded.begin(), options.excluded.end(),
                         std::pair(s.st_dev, s.st_ino)) != options.excluded.end();
    };
    const auto isAncestor = [&](const struct stat& s) {
        return std::any_of(stack.begin(), stack.end(), [&](const TFrame& f) {
            return f.device == s.st_dev && f.inode == s.st_ino;
        });
    };

    while (!stack.empty()) {
        TFrame& frame = stack.back();
        if (frame.next == frame.names.size()) {
            stack.pop_back();
            continue;
        }
        const std::string& name = frame.names[frame.next++];
        path.resize(frame.pathLength);
        if (path.empty() || path.back() != '/') path += '/';
        path += name;

        if (::fstatat(frame.fd.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            visitor.Skipped(path, ETreeSkip::Unreadable, errno);
            continue;
        }
        const TTreeEntry entry{path, name, status, frame.fd.Get()};
        if (S_ISREG(status.st_mode)) {
            visitor.File(entry);
            continue;
        }
        if (!S_ISDIR(status.st_mode)) {
            visitor.Skipped(path, ETreeSkip::Special, 0);
            continue;
        }
        if (isExcluded(status)) {
            visitor.Skipped(path, ETreeSkip::Excluded, 0);
            continue;
        }
        if (isAncestor(status)) {
            visitor.Skipped(path, ETreeSkip::Loop, 0);
            continue;
        }
        visitor.Directory(entry);
        if (status.st_dev != device) {
            visitor.Skipped(path, ETreeSkip::OtherDevice, 0);
            continue;
        }

        TFrame child;
        child.fd = TFd(::openat(frame.fd.Get(), name.c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        if (child.fd.Get() < 0 || ::fstat(child.fd.Get(), &opened) != 0) {
            visitor.Skipped(path, ETreeSkip::Unreadable, errno);
            continue;
        }
        if (opened.st_dev != status.st_dev || opened.st_ino != status.st_ino) {
            // Replaced between the status and the open.
            visitor.Skipped(path, ETreeSkip::Unreadable, ESTALE);
            continue;
        }
        if (!listDirectory(child.fd.Get(), child.names)) {
            visitor.Skipped(path, ETreeSkip::Unreadable, errno);
            continue;
        }
        child.pathLength = path.size();
        child.device = opened.st_dev;
        child.inode = opened.st_ino;
        stack.push_back(std::move(child));  // `frame` is not used after this
    }
}
