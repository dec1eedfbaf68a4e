#include "catalogue/ScanReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include "indexfiles/IndexFileNames.h"

namespace fs = std::filesystem;

namespace {

// A new, empty, hidden directory in `parent` named .NAME.KIND-XXXXXX, with the
// permissions of an ordinary new directory.
fs::path makeHiddenDirectory(const fs::path& parent, const std::string& name, const char* kind) {
    std::string pattern = (parent / ("." + name + "." + kind + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw fs::filesystem_error("cannot create a directory", fs::path(pattern),
                                   std::error_code(errno, std::generic_category()));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(pattern.c_str(), 0777 & ~mask);
    return pattern;
}

constexpr char kScanKind[] = "scan";
// mkdtemp's XXXXXX: six letters or digits.
constexpr std::size_t kTemporarySuffixLength = 6;

// .NAME.scan-XXXXXX, as makeHiddenDirectory names the directories of a scan.
bool isScanDirectoryName(std::string_view entry, const std::string& name) {
    const std::string prefix = "." + name + "." + kScanKind + "-";
    if (entry.size() != prefix.size() + kTemporarySuffixLength || !entry.starts_with(prefix))
        return false;
    for (const char c : entry.substr(prefix.size())) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

// The lock of the scan directory `dirFd`, taken without waiting: a descriptor
// holding it, or -1 when another scan holds it or it cannot be had.
int takeScanLock(int dirFd) {
    const int fd = ::openat(dirFd, kScanLockFileName,
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes the scan directories of `name` in `parent` that no scan holds.
std::vector<fs::path> removeLeftovers(const fs::path& parent, const std::string& name) {
    std::vector<fs::path> removed;
    DIR* listing = ::opendir(parent.c_str());
    if (listing == nullptr) return removed;
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(listing)) {
        if (isScanDirectoryName(entry->d_name, name)) candidates.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    for (const std::string& candidate : candidates) {
        const fs::path path = parent / candidate;
        const int dirFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dirFd < 0) continue;
        const int lockFd = takeScanLock(dirFd);
        if (lockFd >= 0) {
            std::error_code ec;
            fs::remove_all(path, ec);
            if (!ec) removed.push_back(path);
            ::close(lockFd);
        }
        ::close(dirFd);
    }
    return removed;
}

void checkReplaceable(const fs::path& target) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    if (status.type() == fs::file_type::not_found) return;
    if (ec) throw fs::filesystem_error("cannot examine", target, ec);
    const bool replaceable = status.type() == fs::file_type::directory &&
                             (fs::exists(target / kIndexInfoFileName) || fs::is_empty(target));
    if (!replaceable)
        throw std::runtime_error(target.string() + " exists and is not an index directory (no " +
                                 std::string(kIndexInfoFileName) + "); not replaced");
}

// An existing index directory is replaced only when all of it can be removed
// afterwards: it and every directory in it must let us delete their entries.
// Otherwise the old index would stay behind under a hidden name.
void checkRemovable(const fs::path& target) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(target, ec))) return;
    const auto refuse = [&](const fs::path& dir, int error) {
        throw std::runtime_error("cannot replace " + target.string() + ": " + dir.string() +
                                 " cannot be emptied (" +
                                 std::error_code(error, std::generic_category()).message() +
                                 "), so the old index could not be removed; not replaced");
    };
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK | X_OK, AT_EACCESS) != 0) refuse(target, errno);
    for (auto it = fs::recursive_directory_iterator(target, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_directory(ec) || it->is_symlink(ec)) continue;
        if (::faccessat(AT_FDCWD, it->path().c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            refuse(it->path(), errno);
    }
    if (ec) refuse(target, ec.value());
}

}  // namespace

TIndexDirectoryUpdate::TIndexDirectoryUpdate(const fs::path& target) : target_(target) {
    while (target_.has_parent_path() && !target_.has_filename()) target_ = target_.parent_path();
    if (!target_.has_filename() || target_.filename() == "." || target_.filename() == "..")
        throw std::runtime_error("no index directory name in " + target.string());
    checkReplaceable(target_);
    checkRemovable(target_);
    fs::create_directories(parent());
    const std::string name = target_.filename().string();
    removed_ = removeLeftovers(parent(), name);
    // A scan cleaning up at this moment may take the new directory's lock first
    // and remove it; then another directory is made.
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        temporary_ = makeHiddenDirectory(parent(), name, kScanKind);
        temporaryFd_ = ::open(temporary_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (temporaryFd_ >= 0) lockFd_ = takeScanLock(temporaryFd_);
        // A lock on a file already unlinked guards nothing.
        struct stat lock {};
        if (lockFd_ >= 0 && ::fstat(lockFd_, &lock) == 0 && lock.st_nlink > 0) return;
        const std::error_code error(EAGAIN, std::generic_category());
        if (lockFd_ >= 0) ::close(lockFd_);
        if (temporaryFd_ >= 0) ::close(temporaryFd_);
        lockFd_ = temporaryFd_ = -1;
        if (attempt == kAttempts)
            throw fs::filesystem_error("cannot lock the scan directory", temporary_, error);
    }
}

TIndexDirectoryUpdate::~TIndexDirectoryUpdate() {
    if (!committed_) {
        std::error_code ec;
        fs::remove_all(temporary_, ec);
    } else if (temporaryFd_ >= 0) {
        // The lock file went along into the index directory.
        ::unlinkat(temporaryFd_, kScanLockFileName, 0);
    }
    if (lockFd_ >= 0) ::close(lockFd_);
    if (temporaryFd_ >= 0) ::close(temporaryFd_);
}

void TIndexDirectoryUpdate::Commit() {
    checkReplaceable(target_);
    checkRemovable(target_);
    if (::rename(temporary_.c_str(), target_.c_str()) == 0) {
        committed_ = true;
        return;
    }
    if (errno != EEXIST && errno != ENOTEMPTY)
        throw fs::filesystem_error("cannot rename", temporary_, target_,
                                   std::error_code(errno, std::generic_category()));

    // The target holds an index: swap, then the old one sits at the temporary name.
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) ==
        0) {
        committed_ = true;
        std::error_code ec;
        fs::remove_all(temporary_, ec);
        return;
    }
    if (errno != EINVAL && errno != ENOSYS)
        throw fs::filesystem_error("cannot exchange", temporary_, target_,
                                   std::error_code(errno, std::generic_category()));

    const fs::path aside = makeHiddenDirectory(parent(), target_.filename().string(), "old");
    if (::rename(target_.c_str(), aside.c_str()) != 0) {
        const std::error_code ec(errno, std::generic_category());
        fs::remove(aside);
        throw fs::filesystem_error("cannot move aside", target_, aside, ec);
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const std::error_code ec(errno, std::generic_category());
        ::rename(aside.c_str(), target_.c_str());
        throw fs::filesystem_error("cannot rename", temporary_, target_, ec);
    }
    committed_ = true;
    std::error_code ec;
    fs::remove_all(aside, ec);
}
