#pragma once
// Walking a directory tree for a scan: every directory before its contents,
// entries of a directory in byte order of their names, symbolic links never
// followed (the root excepted, which is opened as given), one file system only.
//
// Directories are opened relative to their parent (openat), so path length is no
// limit; one descriptor stays open per level of the directory being listed. A
// directory whose device and inode number equal those of a directory above it (a
// bind mount of an ancestor) is not entered, so the walk always ends. Directory
// listings are read whole and sorted, so memory holds the names of the
// directories on the current path, never the whole tree.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TTreeEntry {
    std::string_view path;  // the root as given, then "/" and the names below it
    std::string_view name;  // the last name of the path (for the root: its last name)
    // Below the root only st_mode, st_size, st_mtim, st_dev and st_ino are set.
    const struct stat& status;
    int parentFd;  // the open directory that holds the entry; -1 for the root
};

enum class ETreeSkip {
    Unreadable,   // no status, or a directory that cannot be opened or listed
    Special,      // symbolic link, FIFO, socket, device
    OtherDevice,  // a directory of another file system: reported, not entered
    Loop,         // a directory that is one of its own ancestors
    Excluded,     // one of TWalkOptions::excluded
};

class TTreeVisitor {
  public:
    virtual ~TTreeVisitor() = default;
    // A directory, before anything inside it.
    virtual void Directory(const TTreeEntry& entry) = 0;
    // A regular file.
    virtual void File(const TTreeEntry& entry) = 0;
    // Something left out: the entry itself (Unreadable without status, Special,
    // Loop, Excluded) or, for a directory already reported, its contents
    // (Unreadable, OtherDevice). `error` is the errno value for Unreadable.
    virtual void Skipped(std::string_view path, ETreeSkip why, int error) = 0;
};

struct TWalkOptions {
    // Directories (device, inode) left out with all they hold, such as the scan's
    // own output directory.
    std::vector<std::pair<dev_t, ino_t>> excluded;
};

// Walks the tree below `root`, reporting `root` itself first. Exceptions of the
// visitor end the walk and pass through, with every descriptor closed. Throws
// std::system_error when `root` cannot be opened as a directory.
void WalkTree(const std::string& root, TTreeVisitor& visitor, const TWalkOptions& options = {});
