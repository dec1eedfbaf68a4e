/*
 * Walks a directory tree depth first with an explicit stack of open directories instead of
 * recursion, reporting each entry to a TTreeVisitor. Each stack frame owns the descriptor and the
 * whole sorted listing of one directory, plus a cursor into it, and entries are examined and
 * opened relative to that descriptor. One path string is cut back to the frame's length and
 * extended with each name, and one stat buffer and one getdents buffer serve every entry, so the
 * references in a TTreeEntry hold only during the visitor call.
 */
#include "catalogue/ScanTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace {

class TFd {
  public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFd(TFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // Swaps rather than closing: the descriptor held before passes to `other` and is closed when
    // `other` is destroyed.
    TFd& operator=(TFd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int Get() const { return fd_; }

  private:
    int fd_;
};

// The names of one directory: NUL-terminated back to back in `bytes`, visited in
// the order of `order` (offsets into `bytes`, sorted by name).
struct TListing {
    std::string bytes;
    std::vector<std::uint32_t> order;
    std::vector<unsigned char> types;  // d_type by position in `order`
};

struct TFrame {
    TFd fd;
    TListing listing;
    std::size_t next = 0;
    std::size_t pathLength = 0;  // of the directory's path
    dev_t device = 0;
    ino_t inode = 0;
};

// Lists the directory just opened as `fd` into `listing`, sorted; false with
// errno set when it cannot be listed.
bool listDirectory(int fd, TListing& listing, std::vector<char>& buffer) {
    // Pairs of name offset and d_type; offsets rather than pointers, because appending to `bytes`
    // may move its storage.
    std::vector<std::pair<std::uint32_t, unsigned char>> found;
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer.data() + at);
            at += d->d_reclen;
            const std::string_view name = d->d_name;
            if (name == "." || name == "..") continue;
            // Offsets are stored in 32 bits, so a listing whose names with their NULs would pass
            // UINT32_MAX bytes fails with EOVERFLOW instead of wrapping.
            if (listing.bytes.size() + name.size() + 1 > UINT32_MAX) {
                errno = EOVERFLOW;
                return false;
            }
            found.emplace_back(static_cast<std::uint32_t>(listing.bytes.size()), d->d_type);
            listing.bytes += name;
            listing.bytes += '\0';
        }
    }
    // Taken only after every name is appended, when `bytes` no longer moves; strcmp compares as
    // unsigned bytes, which gives byte order of the names.
    const char* base = listing.bytes.data();
    std::sort(found.begin(), found.end(), [base](const auto& a, const auto& b) {
        return std::strcmp(base + a.first, base + b.first) < 0;
    });
    listing.order.reserve(found.size());
    listing.types.reserve(found.size());
    for (const auto& [offset, type] : found) {
        listing.order.push_back(offset);
        listing.types.push_back(type);
    }
    return true;
}

// The status of the entry `name` of `dirFd`, not following a link: only the
// fields the walk and the scan use (type, size, modification time, device and
// inode) are asked of statx, so a file system need not fill the rest; the other
// fields of `out` are zero. -1 with errno set when there is none.
int entryStatus(int dirFd, const char* name, struct stat& out) {
    struct statx x {};
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_INO, &x) != 0)
        return -1;
    out = {};
    out.st_mode = x.stx_mode;
    out.st_size = static_cast<off_t>(x.stx_size);
    out.st_mtim.tv_sec = x.stx_mtime.tv_sec;
    out.st_mtim.tv_nsec = x.stx_mtime.tv_nsec;
    out.st_ino = x.stx_ino;
    out.st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
    return 0;
}

// The last name of a path, ignoring trailing slashes: "/data/docs/" gives "docs", "dir" gives
// "dir", and "/" or "///" gives "/".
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
    // The root's file system; a directory on any other device is reported but not entered.
    const dev_t device = status.st_dev;

    std::string path = root;
    // Reported before its listing is read, so an unreadable root still appears, followed by its
    // Unreadable skip.
    visitor.Directory({path, lastName(root), status, -1});
    std::vector<char> buffer(64 * 1024);
    std::vector<TFrame> stack;
    {
        TFrame frame{std::move(rootFd), {}, 0, path.size(), status.st_dev, status.st_ino};
        if (!listDirectory(frame.fd.Get(), frame.listing, buffer)) {
            visitor.Skipped(path, ETreeSkip::Unreadable, errno);
            return;
        }
        stack.push_back(std::move(frame));
    }

    const auto isExcluded = [&](const struct stat& s) {
        return std::find(options.excluded.begin(), options.excluded.end(),
                         std::pair(s.st_dev, s.st_ino)) != options.excluded.end();
    };
    // Checks every frame on the stack, that is the directory being listed and all above it, so a
    // bind mount of any of them counts as a loop.
    const auto isAncestor = [&](const struct stat& s) {
        return std::any_of(stack.begin(), stack.end(), [&](const TFrame& f) {
            return f.device == s.st_dev && f.inode == s.st_ino;
        });
    };

    while (!stack.empty()) {
        // A reference into `stack`: the push_back at the end may move the frames, so it must not
        // be used once a child is pushed.
        TFrame& frame = stack.back();
        if (frame.next == frame.listing.order.size()) {
            stack.pop_back();
            continue;
        }
        const unsigned char type = frame.listing.types[frame.next];
        const char* const name = frame.listing.bytes.data() + frame.listing.order[frame.next];
        ++frame.next;
        path.resize(frame.pathLength);
        // Avoids a doubled slash when the root ends in one: root "/" plus "etc" gives "/etc", root
        // "/data" plus "x" gives "/data/x".
        if (path.empty() || path.back() != '/') path += '/';
        path += name;

        // Links, FIFOs, sockets and devices need no status to be left out.
        if (type == DT_LNK || type == DT_FIFO || type == DT_SOCK || type == DT_CHR ||
            type == DT_BLK) {
            visitor.Skipped(path, ETreeSkip::Special, 0);
            continue;
        }
        if (entryStatus(frame.fd.Get(), name, status) != 0) {
            visitor.Skipped(path, ETreeSkip::Unreadable, errno);
            continue;
        }
        // Refers to `path` and `status`, which the next entry overwrites; a visitor copies what it
        // keeps.
        const TTreeEntry entry{path, name, status, frame.fd.Get()};
        if (S_ISREG(status.st_mode)) {
            visitor.File(entry);
            continue;
        }
        if (!S_ISDIR(status.st_mode)) {
            visitor.Skipped(path, ETreeSkip::Special, 0);
            continue;
        }
        // Excluded and loop directories are tested before Directory is called, so they appear only
        // as skipped, while a directory on another device is reported and then its contents are
        // skipped.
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
        // O_NOFOLLOW makes the open fail when the name was replaced by a symbolic link after statx
        // looked at it.
        child.fd =
            TFd(::openat(frame.fd.Get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        if (child.fd.Get() < 0 || ::fstat(child.fd.Get(), &opened) != 0) {
            visitor.Skipped(path, ETreeSkip::Unreadable, errno);
            continue;
        }
        // Compares the opened directory with the one statx examined, so the entries of a different
        // directory are never listed under this path.
        if (opened.st_dev != status.st_dev || opened.st_ino != status.st_ino) {
            // Replaced between the status and the open.
            visitor.Skipped(path, ETreeSkip::Unreadable, ESTALE);
            continue;
        }
        if (!listDirectory(child.fd.Get(), child.listing, buffer)) {
            visitor.Skipped(path, ETreeSkip::Unreadable, errno);
            continue;
        }
        child.pathLength = path.size();
        child.device = opened.st_dev;
        child.inode = opened.st_ino;
        stack.push_back(std::move(child));  // `frame` is not used after this
    }
}
