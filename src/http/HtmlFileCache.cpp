#include "http/HtmlFileCache.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>
#include <utility>

namespace {

std::string realPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr),
                                                            &::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

THtmlFileRead readShared(const std::string& path, std::shared_ptr<const std::string>& data,
                         int& error) {
    std::string text;
    const THtmlFileRead read = ReadHtmlFile(path, text, error);
    if (read == THtmlFileRead::Read) data = std::make_shared<const std::string>(std::move(text));
    return read;
}

}  // namespace

THtmlFileCache::THtmlFileCache() : watching_(watch_.Start()) {}

THtmlFileCache::~THtmlFileCache() = default;

THtmlFileRead THtmlFileCache::Read(const std::string& path,
                                   std::shared_ptr<const std::string>& data, int& error) {
    data.reset();
    error = 0;
    if (!watching_ || !path.starts_with('/') || path.find('\0') != std::string::npos) {
        return readShared(path, data, error);
    }
    // Held while a missing file is read, so no event is taken by another
    // request between the watches and the read.
    const std::lock_guard lock(mutex_);
    takeEvents();
    if (const auto found = files_.find(path); found != files_.end()) {
        data = found->second;
        return THtmlFileRead::Read;
    }
    // Watched before the read: a change after the watch is an event, one before
    // it is in the bytes read.
    const bool watched = files_.size() < kMaxEntries && watchPath(path);
    const THtmlFileRead read = readShared(path, data, error);
    if (read != THtmlFileRead::Read) return read;
    struct stat status {};
    // A file on a network file system may be changed by another machine unseen.
    const bool keep = watched && data->size() <= kMaxFileSize &&
                      ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                      IsLocalFileSystem(path);
    // A change while the file was read: this answer has the bytes read, the next
    // one reads again.
    if (!takeEvents() && keep) files_.emplace(path, data);
    return read;
}

bool THtmlFileCache::takeEvents() {
    bool changed = false;
    watch_.Look([&](const TDirectoryWatch::TChange& change) {
        if (change.overflow) {
            changed = true;
            return;
        }
        const auto watch = watches_.find(change.watch);
        if (watch == watches_.end()) return;
        if (watch->second.file || change.name.empty() || watch->second.names.contains(change.name))
            changed = true;
        if (change.ended) watches_.erase(watch);
    });
    if (changed) files_.clear();
    return changed;
}

bool THtmlFileCache::watchPath(const std::string& path) {
    if (!watchChain(path)) return false;
    // Links on the way: the directories the file is really in as well.
    const std::string real = realPath(path);
    return !real.empty() && (real == path || watchChain(real));
}

bool THtmlFileCache::watchChain(const std::string& absolutePath) {
    if (!addWatch(absolutePath, true, "")) return false;
    std::string_view rest = absolutePath;
    for (;;) {
        const std::size_t slash = rest.rfind('/');
        if (slash == std::string_view::npos) return true;
        const std::string_view entry = rest.substr(slash + 1);
        const std::string directory = slash == 0 ? "/" : std::string(rest.substr(0, slash));
        if (!entry.empty() && !addWatch(directory, false, std::string(entry))) return false;
        if (slash == 0) return true;
        rest = rest.substr(0, slash);
    }
}

bool THtmlFileCache::addWatch(const std::string& path, bool file, const std::string& entry) {
    const int wd = watch_.WatchPath(
        path, file ? TDirectoryWatch::TWatched::File : TDirectoryWatch::TWatched::Entries);
    if (wd < 0) return false;
    TWatch& watch = watches_[wd];
    watch.file = file;
    if (!file) watch.names.insert(entry);
    return true;
}
