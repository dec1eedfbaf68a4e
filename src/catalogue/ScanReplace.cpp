#include "catalogue/ScanReplace.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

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

}  // namespace

TIndexDirectoryUpdate::TIndexDirectoryUpdate(const fs::path& target) : target_(target) {
    while (target_.has_parent_path() && !target_.has_filename()) target_ = target_.parent_path();
    if (!target_.has_filename() || target_.filename() == "." || target_.filename() == "..")
        throw std::runtime_error("no index directory name in " + target.string());
    checkReplaceable(target_);
    fs::create_directories(parent());
    temporary_ = makeHiddenDirectory(parent(), target_.filename().string(), "scan");
}

TIndexDirectoryUpdate::~TIndexDirectoryUpdate() {
    if (committed_) return;
    std::error_code ec;
    fs::remove_all(temporary_, ec);
}

void TIndexDirectoryUpdate::Commit() {
    checkReplaceable(target_);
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
