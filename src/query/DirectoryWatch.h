#pragma once
// Watches on directories and files (inotify), read without blocking: which
// watched directories, and which entries of them, changed since the last look.
// The kernel queues a change before the call that made it returns, so a look
// made after that call sees it.

#include <functional>
#include <string>
#include <string_view>

class TDirectoryWatch {
  public:
    // What one look reports for each change.
    struct TChange {
        int watch = -1;         // -1 with `overflow`
        std::string_view name;  // the entry changed; empty: the directory itself
        bool overflow = false;  // changes were lost: anything may have changed
        bool ended = false;     // the watch is gone (its directory removed or unwatched)
    };

    TDirectoryWatch() = default;
    ~TDirectoryWatch();
    TDirectoryWatch(const TDirectoryWatch&) = delete;
    TDirectoryWatch& operator=(const TDirectoryWatch&) = delete;

    // Asks the system for the watch queue, the first time only; false when it
    // gave none (nothing is watched then).
    bool Start();

    // Watches the directory open as `dirFd` (the directory itself, not whatever
    // its path names later) for entries created, removed, renamed, written or
    // changed in their attributes, and for the directory's own removal and
    // renaming. The watch number, or -1 when no watch could be added (errno).
    // A directory watched twice gives the same number.
    int Watch(int dirFd);
    // What WatchPath watches.
    enum class TWatched {
        File,     // its bytes and attributes, its removal and renaming
        Entries,  // a directory: entries created, removed, renamed or changed in
                  // their attributes (not written), and its own removal and renaming
    };
    // Watches what `path` names now (a link followed). The watch number, or -1
    // when no watch could be added (errno; ENOTDIR for Entries of a file).
    int WatchPath(const std::string& path, TWatched watched);
    void Unwatch(int watch);

    // Calls `changed` for each change queued since the last look.
    void Look(const std::function<void(const TChange&)>& changed);

  private:
    int fd_ = -1;
    bool started_ = false;
};

// True for the file systems whose changes all pass through this kernel, so a
// watch sees every one: not for network and user-space file systems, whose
// files other machines or processes may change unseen.
bool IsLocalFileSystem(int fd);
// The same for the file system holding `path`.
bool IsLocalFileSystem(const std::string& path);
