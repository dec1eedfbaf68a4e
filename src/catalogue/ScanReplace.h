#pragma once
// Replacing an index directory atomically: a scan writes into a hidden temporary
// directory beside its target (same parent, so renames stay on one file system;
// a name starting with "." so the gateway skips it) and then takes the target's
// place in one step.
//
// Commit swaps the two directories with renameat2(RENAME_EXCHANGE) and then
// removes the old index from the temporary name. A search that lists the index
// root meanwhile finds the old index or the new one under the target's name,
// never neither. (Where the file system cannot exchange, the old index is first
// renamed aside: for that moment the name is missing and a search skips it.) A
// search that was already reading the old index's files by name may read the
// new index's files for its remaining blocks; the gateway treats what does not
// fit as a damaged index and ends the search of that index only.

//
// A running scan holds an exclusive flock on the file kScanLockFileName inside
// its temporary directory. A scan killed outright (SIGKILL, a crash) leaves its
// temporary directory behind; the next scan of the same target removes every
// such directory whose lock no scan holds.

#include <filesystem>
#include <vector>

inline constexpr char kScanLockFileName[] = "SCAN.LCK";

class TIndexDirectoryUpdate {
  public:
    // Removes the leftovers of earlier scans of `target` (RemovedLeftovers), then
    // creates the temporary directory `.NAME.scan-XXXXXX` beside `target` and
    // takes its lock, creating the parent when needed, with the permissions a
    // new directory gets under the process's umask. Throws std::runtime_error,
    // before creating anything, when `target` exists and is not a directory
    // holding INDEX.IDX or an empty directory, so a mistyped target never loses
    // data, or when an existing target could not be removed once replaced (a
    // directory in it we may not empty); and std::filesystem::filesystem_error
    // when the directories cannot be made or locked.
    explicit TIndexDirectoryUpdate(const std::filesystem::path& target);
    // Removes the temporary directory and all in it, unless committed, then lets
    // go of its lock.
    ~TIndexDirectoryUpdate();
    TIndexDirectoryUpdate(const TIndexDirectoryUpdate&) = delete;
    TIndexDirectoryUpdate& operator=(const TIndexDirectoryUpdate&) = delete;

    const std::filesystem::path& TemporaryDirectory() const { return temporary_; }
    const std::filesystem::path& Target() const { return target_; }
    // Temporary directories of earlier scans of the target (the same name
    // pattern) that no scan held, removed by the constructor.
    const std::vector<std::filesystem::path>& RemovedLeftovers() const { return removed_; }

    // Puts the temporary directory in the target's place and removes the index
    // it replaces. Throws std::filesystem::filesystem_error when the renames
    // fail, std::runtime_error when the old index could no longer be removed;
    // the old index is then still in place.
    void Commit();

  private:
    std::filesystem::path parent() const {
        return target_.has_parent_path() ? target_.parent_path() : std::filesystem::path(".");
    }

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int temporaryFd_ = -1;  // the temporary directory, wherever it is renamed to
    int lockFd_ = -1;       // holds the lock
    std::vector<std::filesystem::path> removed_;
    bool committed_ = false;
};
