#pragma once
// An index directory held open, and the files the readers take from it.
//
// A rescan replaces an index directory by renaming a new one into its place. A
// search that opened the files of one index by path one after another could read
// some of the old index and some of the new. Instead the directory is opened once
// (O_DIRECTORY) and every file of it is opened relative to that handle, so all of
// them come from the directory as it was when opened: the old index or the new
// one, never both. Files opened are read by position, so readers may share them.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// One open index file, read by position: a descriptor, or the file's bytes read
// earlier (an index cache's copy, which the cache drops when the file changes).
class TIndexFile {
  public:
    // Takes over the descriptor `fd` of a regular file of `openSize` bytes at
    // its open; `name` is what errors show.
    TIndexFile(int fd, std::string name, std::int64_t openSize)
        : fd_(fd), name_(std::move(name)), openSize_(openSize) {}
    // The file as the bytes `contents`; reads never touch the file system.
    TIndexFile(std::shared_ptr<const std::string> contents, std::string name);
    ~TIndexFile();
    TIndexFile(const TIndexFile&) = delete;
    TIndexFile& operator=(const TIndexFile&) = delete;

    const std::string& Name() const { return name_; }
    // -1 for a file held as bytes.
    int Descriptor() const { return fd_; }

    // The slice rules of ReadFileSliceAt (FileRead.h): offsets above 2 lose 2, the
    // slice is cut at the end of the file. Throws EInOutError.
    void ReadSlice(std::int32_t offset, std::int32_t count, std::string& data) const;
    // The same slice as a view: into the held bytes, or into `buffer` after a read.
    // The view lives as long as this file and `buffer` do.
    std::string_view Slice(std::int32_t offset, std::int32_t count, std::string& buffer) const;
    // The whole file, read to its end. Throws EInOutError, with EFBIG for a file
    // longer than `maxBytes`.
    std::string ReadAll(std::int64_t maxBytes) const;
    // The size now. Throws EInOutError.
    std::int64_t Size() const;
    // The bytes of a file held as bytes; empty for one read through a descriptor.
    std::string_view HeldBytes() const { return contents_ ? std::string_view(*contents_) : ""; }

    // Derived bytes (an expanded block) kept with a file an index cache keeps
    // open, whose bytes stay as they are while it does (MarkKept): one per file,
    // under `key`, within a budget for all files of the process. Null when none is
    // kept under `key`. Safe from any thread.
    std::shared_ptr<const std::string> Derived(std::int64_t key) const;
    // Copies `bytes` only when the file is kept and they fit.
    void KeepDerived(std::int64_t key, std::string_view bytes) const;
    void MarkKept() const;

  private:
    int fd_ = -1;
    std::string name_;
    std::int64_t openSize_ = 0;
    std::shared_ptr<const std::string> contents_;
    mutable std::mutex derivedMutex_;
    mutable bool kept_ = false;
    mutable std::int64_t derivedKey_ = -1;
    mutable std::shared_ptr<const std::string> derived_;
};

// What opening one file gave: the file, or the errno value of the failed open
// (ENOENT for a missing file, EISDIR for a directory, EINVAL for anything else
// that is not a regular file).
struct TIndexFileOpen {
    std::shared_ptr<const TIndexFile> file;
    int error = 0;

    // As the readers' file test: there is an entry of that name that is not a
    // directory (it may still fail to open).
    bool Exists() const;
};

// What an index cache knows of a directory it read earlier: its identity, the
// files it holds as bytes, and a check that nothing in the directory changed
// since (true: unchanged).
struct TCachedDirectory {
    using TFiles = std::map<std::string, std::shared_ptr<const TIndexFile>, std::less<>>;

    std::pair<std::uint64_t, std::uint64_t> identity;
    std::shared_ptr<const TFiles> files;
    std::function<bool()> unchanged;
    // Files of the directory that earlier searches opened, which the cache keeps
    // open while the directory is unchanged (null: none), and where a file opened
    // now is offered for keeping. Both may be empty.
    std::function<std::shared_ptr<const TIndexFile>(std::string_view)> kept;
    std::function<void(const std::string&, const std::shared_ptr<const TIndexFile>&)> keep;
    // Keeps alive what the functions refer to.
    std::shared_ptr<const void> owner;
};

class TIndexSnapshot {
  public:
    // Opens the directory `path` (a trailing '/' is added when missing). Throws
    // EInOutError naming the path.
    explicit TIndexSnapshot(const std::string& path);
    // The directory as `cached` holds it: its files come from the cache, and the
    // directory itself is opened only when another file is asked for. That open
    // must find the same directory, unchanged since the cache read it; when it
    // does not, the snapshot is stale: every later file is missing, and the
    // search must begin the index again without the cache. A file the cache keeps
    // open is taken without the open, once the cache tells the directory unchanged.
    TIndexSnapshot(const std::string& path, const TCachedDirectory& cached);
    ~TIndexSnapshot();
    TIndexSnapshot(const TIndexSnapshot&) = delete;
    TIndexSnapshot& operator=(const TIndexSnapshot&) = delete;

    // The directory's path as opened, ending with '/'.
    const std::string& Path() const { return path_; }
    // Device and inode of the directory, which no other directory has while it
    // is held open.
    std::pair<std::uint64_t, std::uint64_t> Identity() const;

    // Opens each of `names` now and keeps the result for Open: a search opens the
    // files it always reads at once, so a directory that is being removed after a
    // swap shows as incomplete at once rather than in the middle of a search.
    void OpenFiles(std::initializer_list<std::string_view> names);
    // Forgets the files kept by OpenFiles (readers holding them keep them open).
    void CloseFiles();
    // True when a name given to OpenFiles was missing, or a file Open opened
    // later was.
    bool Incomplete() const;
    // True when Path() still names this directory.
    bool IsCurrent() const;
    // A cached directory found changed when its directory was opened.
    bool Stale() const;

    // The file `name` of this directory: the one kept by OpenFiles, or opened
    // now. Safe from any thread.
    TIndexFileOpen Open(std::string_view name) const;

  private:
    // The directory's descriptor, opening it first for a cached directory; -1
    // when that open found it changed. Called with mutex_ held.
    int directoryLocked() const;
    // The file `name` kept open by the cache for a cached directory it tells
    // unchanged; null otherwise. Called with mutex_ held.
    std::shared_ptr<const TIndexFile> keptLocked(std::string_view name) const;

    std::string path_;
    mutable int fd_ = -1;
    mutable std::optional<std::pair<std::uint64_t, std::uint64_t>> identity_;
    mutable std::mutex mutex_;
    std::map<std::string, TIndexFileOpen, std::less<>> opened_;
    mutable bool missedLater_ = false;
    // A cached directory's files, and its check until its directory is opened.
    std::shared_ptr<const TCachedDirectory::TFiles> cachedFiles_;
    mutable std::function<bool()> unchanged_;
    mutable bool stale_ = false;
    std::function<std::shared_ptr<const TIndexFile>(std::string_view)> kept_;
    std::function<void(const std::string&, const std::shared_ptr<const TIndexFile>&)> keep_;
    std::shared_ptr<const void> cacheOwner_;
    // The cache told the directory unchanged since this snapshot was made.
    mutable bool confirmed_ = false;
};

// Where a reader takes one of its files from: a name in an index snapshot, a
// path opened when needed, or a file open already. An empty reference names no
// file.
class TIndexFileRef {
  public:
    TIndexFileRef() = default;
    // A path (relative paths from the working directory).
    explicit TIndexFileRef(std::string path) : name_(std::move(path)) {}
    TIndexFileRef(std::shared_ptr<const TIndexSnapshot> dir, std::string name)
        : dir_(std::move(dir)), name_(std::move(name)) {}
    // The open file `file` (an index cache's copy), named by its Name(). Files
    // beside it (BlockTable) are named but never opened: they give ENOENT.
    explicit TIndexFileRef(std::shared_ptr<const TIndexFile> file);

    // The open file or why there is none; an empty reference gives ENOENT.
    TIndexFileOpen Open() const;
    // The file beside it whose name is BlockTableName of this one (X.IDX -> X.IDY).
    TIndexFileRef BlockTable() const;
    // The path for messages.
    std::string ShownName() const;
    bool Empty() const { return name_.empty() && !file_; }

  private:
    std::shared_ptr<const TIndexSnapshot> dir_;
    std::shared_ptr<const TIndexFile> file_;
    std::string name_;       // a path when dir_ and file_ are null; empty with file_
    bool nameOnly_ = false;  // a file beside an open one: named, not opened
};
