/*
 * A single inotify descriptor, opened without blocking by Start, carries every watch. Watch and
 * WatchPath add watches with fixed change masks, and Unwatch removes them. Look drains the queue
 * by reading until read reports nothing more, splitting each buffer into events for the callback.
 * Every call before a successful Start returns -1 or does nothing. IsLocalFileSystem compares the
 * statfs type against a table of local kinds.
 */
#include "query/DirectoryWatch.h"

#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// IN_ONLYDIR makes adding the watch fail with ENOTDIR when the descriptor holds no directory.
constexpr std::uint32_t kWatchedChanges = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                          IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_DELETE_SELF |
                                          IN_MOVE_SELF | IN_ONLYDIR;

constexpr std::uint32_t kFileChanges =
    IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// Lacks IN_MODIFY and IN_CLOSE_WRITE, so writes to files inside the directory are not reported.
constexpr std::uint32_t kEntryChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                        IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// statfs f_type values of local disk, memory and read-only image file systems.
constexpr std::array<std::uint32_t, 22> kLocalFileSystems = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // xfs
    0x9123683E,  // btrfs
    0x01021994,  // tmpfs
    0x794C7630,  // overlayfs
    0x2FC12FC1,  // zfs
    0xF2F52010,  // f2fs
    0x52654973,  // reiserfs
    0x3153464A,  // jfs
    0xCA451A4E,  // bcachefs
    0x4D44,      // vfat, msdos
    0x2011BAB0,  // exfat
    0x5346544E,  // ntfs
    0x7366746E,  // ntfs3
    0x9660,      // iso9660
    0x15013346,  // udf
    0x73717368,  // squashfs
    0x28CD3D45,  // cramfs
    0xE0F5E1E2,  // erofs
    0x4244,      // hfs
    0x482B,      // hfsplus
    0x858458F6,  // ramfs
};

}  // namespace

bool TDirectoryWatch::Start() {
    // Creation is tried only once; a failed attempt keeps fd_ negative, and later calls keep
    // returning false.
    if (!started_) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        started_ = true;
    }
    return fd_ >= 0;
}

TDirectoryWatch::~TDirectoryWatch() {
    if (fd_ >= 0) ::close(fd_);
}

int TDirectoryWatch::Watch(int dirFd) {
    if (fd_ < 0) return -1;
    // The descriptor's link names the directory it holds, whatever its path
    // names now.
    const std::string path = "/proc/self/fd/" + std::to_string(dirFd);
    return ::inotify_add_watch(fd_, path.c_str(), kWatchedChanges);
}

int TDirectoryWatch::WatchPath(const std::string& path, TWatched watched) {
    if (fd_ < 0) return -1;
    return ::inotify_add_watch(fd_, path.c_str(),
                               watched == TWatched::File ? kFileChanges : kEntryChanges);
}

void TDirectoryWatch::Unwatch(int watch) {
    if (fd_ >= 0 && watch >= 0) ::inotify_rm_watch(fd_, watch);
}

void TDirectoryWatch::Look(const std::function<void(const TChange&)>& changed) {
    if (fd_ < 0) return;
    // Aligned so the kernel's event records fit the buffer's layout; each read may return many
    // events.
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;  // EAGAIN: nothing more queued
        // Stops when fewer bytes remain than a whole event header.
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            // Copied out because an event's offset depends on the name lengths before it and may
            // not be aligned.
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof(inotify_event);
            const std::size_t room = static_cast<std::size_t>(got - at) - sizeof(inotify_event);
            TChange change;
            change.watch = event.wd;
            // The name is NUL-padded up to len; strnlen trims the padding and never reads past the
            // bytes actually received. The view points into the local buffer, so it is valid only
            // during the callback.
            change.name =
                std::string_view(name, ::strnlen(name, std::min<std::size_t>(event.len, room)));
            change.overflow = (event.mask & IN_Q_OVERFLOW) != 0;
            change.ended = (event.mask & IN_IGNORED) != 0;
            changed(change);
            // Each record is its header plus len name bytes, and len already includes the padding.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        }
    }
}

namespace {

bool isLocalType(const struct statfs& fs) {
    // f_type differs in width and sign between platforms; the cast lets it compare with the
    // table's 32-bit values.
    const auto type = static_cast<std::uint32_t>(fs.f_type);
    return std::find(kLocalFileSystems.begin(), kLocalFileSystems.end(), type) !=
           kLocalFileSystems.end();
}

}  // namespace

bool IsLocalFileSystem(int fd) {
    struct statfs fs;
    return ::fstatfs(fd, &fs) == 0 && isLocalType(fs);
}

bool IsLocalFileSystem(const std::string& path) {
    struct statfs fs;
    return ::statfs(path.c_str(), &fs) == 0 && isLocalType(fs);
}
