/*
 * Implements reading of index files and their opening relative to one directory handle. TIndexFile
 * reads either through its descriptor or from bytes it holds, and can keep one derived byte string
 * per file within a budget shared by the whole process. TIndexSnapshot::Open tries several sources
 * in turn: the cache's held files, then the OpenFiles results, then the files the cache keeps
 * open, and only then an open relative to the directory. For a cached snapshot that directory is
 * opened on first need and checked against the cache. All mutable snapshot state is guarded by
 * mutex_. TIndexFileRef chooses between a snapshot, a plain path and a file that is already open.
 */
#include "indexfiles/IndexSnapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "indexfiles/FileRead.h"
#include "indexfiles/IndexFileNames.h"

namespace {

// Derived bytes all kept files hold at most, and the most one may hold.
constexpr std::int64_t kDerivedBudget = std::int64_t{16} << 20;
// Together with kDerivedBudget above this gives 16 MiB for all files and 1 MiB for any single one.
constexpr std::int64_t kLargestDerived = std::int64_t{1} << 20;
// The sum of derived_ sizes over all live TIndexFile objects; KeepDerived adds to it and the
// destructor subtracts.
std::atomic<std::int64_t> derivedBytes{0};

// The new TIndexFile takes over the descriptor and closes it; an EInOutError becomes its errno in
// `error`, and `file` stays null.
TIndexFileOpen openAt(int dirFd, const std::string& name, const std::string& shownName) {
    TIndexFileOpen result;
    try {
        std::int64_t size = 0;
        const int fd = OpenRegularFileAt(dirFd, name, shownName, &size);
        result.file = std::make_shared<const TIndexFile>(fd, shownName, size);
    } catch (const EInOutError& e) {
        result.error = e.code();
    }
    return result;
}

}  // namespace

// fd_ stays -1, so the destructor closes nothing and every read uses contents_.
TIndexFile::TIndexFile(std::shared_ptr<const std::string> contents, std::string name)
    : name_(std::move(name)),
      openSize_(static_cast<std::int64_t>(contents->size())),
      contents_(std::move(contents)) {}

TIndexFile::~TIndexFile() {
    if (fd_ >= 0) ::close(fd_);
    // Hands this file's derived bytes back to the process-wide budget.
    if (derived_) derivedBytes -= static_cast<std::int64_t>(derived_->size());
}

void TIndexFile::MarkKept() const {
    const std::lock_guard lock(derivedMutex_);
    kept_ = true;
}

std::shared_ptr<const std::string> TIndexFile::Derived(std::int64_t key) const {
    const std::lock_guard lock(derivedMutex_);
    // Only one entry is held per file, so a different key gives null even while bytes are kept.
    return key == derivedKey_ ? derived_ : nullptr;
}

void TIndexFile::KeepDerived(std::int64_t key, std::string_view bytes) const {
    const std::lock_guard lock(derivedMutex_);
    if (!kept_) return;
    const auto size = static_cast<std::int64_t>(bytes.size());
    const std::int64_t held = derived_ ? static_cast<std::int64_t>(derived_->size()) : 0;
    // The bytes already held are replaced, so only the difference counts: with 16 MiB minus 100 in
    // use, 200 held and 250 new, the total becomes 16 MiB minus 50 and the bytes are kept.
    if (size > kLargestDerived || derivedBytes + size - held > kDerivedBudget) return;
    derivedBytes += size - held;
    derivedKey_ = key;
    derived_ = std::make_shared<const std::string>(bytes);
}

// For held bytes, Slice never writes the local buffer, and the view it returns is copied into
// `data`.
void TIndexFile::ReadSlice(std::int32_t offset, std::int32_t count, std::string& data) const {
    if (!contents_) {
        ReadFileSliceAt(fd_, name_, offset, count, data);
        return;
    }
    std::string buffer;
    data = Slice(offset, count, buffer);
}

std::string_view TIndexFile::Slice(std::int32_t offset, std::int32_t count,
                                   std::string& buffer) const {
    if (!contents_) {
        ReadFileSliceAt(fd_, name_, offset, count, buffer);
        return buffer;
    }
    // Offset 10 reads from byte 8; offsets 0 to 2 are used unchanged.
    if (offset > 2) offset -= 2;
    if (offset < 0) throw EInOutError(EINVAL, name_);
    const std::string_view bytes = *contents_;
    if (count <= 0 || static_cast<std::size_t>(offset) >= bytes.size()) return {};
    // substr cuts at the end: 10 bytes with offset 8 and count 5 give 2 bytes.
    return bytes.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
}

std::string TIndexFile::ReadAll(std::int64_t maxBytes) const {
    if (contents_) {
        if (openSize_ > maxBytes) throw EInOutError(EFBIG, name_);
        return *contents_;
    }
    // Read to the end rather than to the size at the open, within the cap; the
    // buffer grows only for a file that grew since.
    const std::int64_t size = openSize_;
    if (size > maxBytes) throw EInOutError(EFBIG, name_);
    // One byte more than maxBytes, so a file of exactly maxBytes passes and any longer one fills
    // the buffer. For example, size 100 with max 120 starts at 101; if the file grew, the buffer
    // becomes 121, fills, and 121 > 120 throws EFBIG.
    const auto limit = static_cast<std::size_t>(maxBytes) + 1;
    std::string text(std::min(static_cast<std::size_t>(size) + 1, limit), '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == text.size()) {
            if (text.size() >= limit) break;
            // Doubling, capped at the limit, for a file that grew since the open.
            text.resize(std::min(limit, 2 * text.size()));
        }
        const ssize_t r =
            ::pread(fd_, text.data() + got, text.size() - got, static_cast<off_t>(got));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw EInOutError(errno, name_);
        }
        if (r == 0) break;
        const std::size_t asked = text.size() - got;
        got += static_cast<std::size_t>(r);
        // A regular file reads short only at its end.
        if (static_cast<std::size_t>(r) < asked) break;
    }
    if (got > static_cast<std::size_t>(maxBytes)) throw EInOutError(EFBIG, name_);
    text.resize(got);
    return text;
}

// Held bytes never change; for a descriptor, fstat gives the current size, which may differ from
// the size at the open.
std::int64_t TIndexFile::Size() const {
    if (contents_) return openSize_;
    struct stat st;
    if (::fstat(fd_, &st) != 0) throw EInOutError(errno, name_);
    return static_cast<std::int64_t>(st.st_size);
}

bool TIndexFileOpen::Exists() const {
    // Errors such as EACCES or EINVAL still mean an entry is there.
    return file != nullptr || (error != ENOENT && error != ENOTDIR && error != EISDIR);
}

TIndexSnapshot::TIndexSnapshot(const std::string& path) : path_(path) {
    if (path_.empty() || path_.back() != '/') path_ += '/';
    do {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    // Opens the directory now, retrying on EINTR; later opens are relative to this descriptor.
    if (fd_ < 0) throw EInOutError(errno, path_);
}

TIndexSnapshot::TIndexSnapshot(const std::string& path, const TCachedDirectory& cached)
    : path_(path),
      identity_(cached.identity),
      cachedFiles_(cached.files),
      unchanged_(cached.unchanged),
      kept_(cached.kept),
      keep_(cached.keep),
      cacheOwner_(cached.owner) {
    // No open happens here: fd_ stays -1 until directoryLocked opens it.
    if (path_.empty() || path_.back() != '/') path_ += '/';
}

int TIndexSnapshot::directoryLocked() const {
    // A plain snapshot, a cached one already checked, or a stale one returns fd_ as it stands.
    if (!unchanged_ || stale_) return fd_;
    do {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    // The cache's check comes after the open: a change that happened before it
    // has been reported by then.
    struct stat st;
    const bool same = fd_ >= 0 && ::fstat(fd_, &st) == 0 &&
                      identity_ == std::pair<std::uint64_t, std::uint64_t>(st.st_dev, st.st_ino);
    if (!same || !unchanged_()) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        stale_ = true;
    }
    // The check runs once; afterwards fd_, open or -1, is returned directly.
    unchanged_ = nullptr;
    return fd_;
}

std::shared_ptr<const TIndexFile> TIndexSnapshot::keptLocked(std::string_view name) const {
    if (!kept_ || stale_) return nullptr;
    // The cache is asked only once per snapshot. After a false answer, unchanged_ is dropped and
    // stale_ set, so directoryLocked returns -1 and later files give ENOENT.
    if (!confirmed_ && unchanged_) {
        if (!unchanged_()) {
            stale_ = true;
            unchanged_ = nullptr;
            return nullptr;
        }
        confirmed_ = true;
    }
    return kept_(name);
}

bool TIndexSnapshot::Stale() const {
    const std::lock_guard lock(mutex_);
    return stale_;
}

std::pair<std::uint64_t, std::uint64_t> TIndexSnapshot::Identity() const {
    // Asked for only of directories that gave hits or went away: most never are.
    const std::lock_guard lock(mutex_);
    // A cached snapshot already has the cache's identity; if fstat fails, (0, 0) is stored for
    // good.
    if (!identity_) {
        struct stat st;
        identity_ = ::fstat(fd_, &st) == 0
                        ? std::pair<std::uint64_t, std::uint64_t>(st.st_dev, st.st_ino)
                        : std::pair<std::uint64_t, std::uint64_t>(0, 0);
    }
    return *identity_;
}

TIndexSnapshot::~TIndexSnapshot() {
    if (fd_ >= 0) ::close(fd_);
}

void TIndexSnapshot::OpenFiles(std::initializer_list<std::string_view> names) {
    const std::lock_guard lock(mutex_);
    for (const std::string_view name : names) {
        const std::string text(name);
        // insert_or_assign replaces an earlier result for the same name.
        opened_.insert_or_assign(text, openAt(fd_, text, path_ + text));
    }
}

void TIndexSnapshot::CloseFiles() {
    const std::lock_guard lock(mutex_);
    opened_.clear();
}

bool TIndexSnapshot::Incomplete() const {
    const std::lock_guard lock(mutex_);
    return missedLater_ || stale_ ||
           std::any_of(opened_.begin(), opened_.end(),
                       [](const auto& entry) { return entry.second.error == ENOENT; });
}

bool TIndexSnapshot::IsCurrent() const {
    struct stat named;
    // A directory renamed over Path() has another inode, so the result is false.
    return ::stat(path_.c_str(), &named) == 0 &&
           Identity() == std::pair<std::uint64_t, std::uint64_t>(named.st_dev, named.st_ino);
}

TIndexFileOpen TIndexSnapshot::Open(std::string_view name) const {
    if (cachedFiles_) {
        // The cache's map is shared and never changed, so it is read without the lock.
        if (const auto it = cachedFiles_->find(name); it != cachedFiles_->end())
            return {it->second, 0};
    }
    {
        const std::lock_guard lock(mutex_);
        if (const auto it = opened_.find(name); it != opened_.end()) return it->second;
    }
    const std::string text(name);
    int dirFd = -1;
    {
        const std::lock_guard lock(mutex_);
        if (std::shared_ptr<const TIndexFile> file = keptLocked(name)) return {std::move(file), 0};
        // The open itself runs outside the lock so threads do not wait on each other; after a
        // successful check fd_ is closed only by the destructor.
        dirFd = directoryLocked();
    }
    TIndexFileOpen result =
        dirFd >= 0 ? openAt(dirFd, text, path_ + text) : TIndexFileOpen{nullptr, ENOENT};
    // A stale snapshot gives ENOENT here too, so Incomplete reports it.
    if (result.error == ENOENT) {
        const std::lock_guard lock(mutex_);
        missedLater_ = true;
    }
    // Only files opened just now are offered; kept and cached files returned earlier.
    if (result.file && keep_) keep_(text, result.file);
    return result;
}

TIndexFileRef::TIndexFileRef(std::shared_ptr<const TIndexFile> file) : file_(std::move(file)) {}

TIndexFileOpen TIndexFileRef::Open() const {
    if (file_) return {file_, 0};
    if (name_.empty() || nameOnly_) return {nullptr, ENOENT};
    if (dir_) return dir_->Open(name_);
    // Without a snapshot the name is a path, relative to the working directory.
    return openAt(AT_FDCWD, name_, name_);
}

TIndexFileRef TIndexFileRef::BlockTable() const {
    if (Empty()) return {};
    TIndexFileRef table = *this;
    table.name_ = BlockTableName(file_ ? file_->Name() : name_);
    // Beside an open file the table is named but never opened; beside a snapshot name it opens
    // from the same directory through dir_.
    table.nameOnly_ = nameOnly_ || file_ != nullptr;
    table.file_.reset();
    return table;
}

std::string TIndexFileRef::ShownName() const {
    if (file_) return file_->Name();
    return dir_ ? dir_->Path() + name_ : name_;
}
