#pragma once
// Pages sent as they are read (the start page), kept in memory between requests
// and read again once they may have changed. Changes are known from inotify: a
// watch on the file (links followed), and on each directory above it, by its
// written path and by its real path, for the entries the path goes through. The
// system queues a watch's event before the call that changed the file returns,
// and each look-up takes the queued events first, so a request that arrives after
// an edit, a replacement, a rename or a change of permissions gets what a read of
// the file would give. Without inotify (or a watch) every look-up reads the file.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include "http/HtmlFiles.h"
#include "query/DirectoryWatch.h"

class THtmlFileCache {
  public:
    // Files larger than this are read for each request.
    static constexpr std::size_t kMaxFileSize = 1024 * 1024;
    static constexpr std::size_t kMaxEntries = 16;

    THtmlFileCache();
    ~THtmlFileCache();
    THtmlFileCache(const THtmlFileCache&) = delete;
    THtmlFileCache& operator=(const THtmlFileCache&) = delete;

    // As ReadHtmlFile: the whole file `path` in `data` (null unless Read).
    THtmlFileRead Read(const std::string& path, std::shared_ptr<const std::string>& data,
                       int& error);

  private:
    struct TWatch {
        bool file = false;
        // A directory's entries that cached paths go through.
        std::set<std::string, std::less<>> names;
    };

    // Under mutex_: takes the queued events; true when one may concern a cached
    // file (then the cache is emptied).
    bool takeEvents();
    // Under mutex_: watches `path` and the directories above it; false when a
    // watch cannot be set.
    bool watchPath(const std::string& path);
    bool watchChain(const std::string& absolutePath);
    bool addWatch(const std::string& path, bool file, const std::string& entry);

    TDirectoryWatch watch_;
    const bool watching_;  // the watch queue was had
    std::mutex mutex_;
    std::unordered_map<int, TWatch> watches_;
    std::unordered_map<std::string, std::shared_ptr<const std::string>> files_;
};
