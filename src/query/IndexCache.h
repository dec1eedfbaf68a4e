#pragma once
// What the searches of a long-running process keep of each index directory
// between searches: the parsed INDEX.IDX, the keyword list and its letter table,
// and the small block tables, so that an index whose words a query lacks is
// searched without a system call.
//
// Every cached directory is watched (DirectoryWatch.h), and so is the index root.
// A search first takes the changes queued since the last look: a directory that
// was replaced, removed, renamed or written in is dropped, and read again when a
// search next needs it, so a change made before a search began is seen by that
// search exactly as without the cache. A search that needs more of a cached
// directory (document and fan lists, extracts) opens the directory then, and
// looks at the changes once more: when the directory changed after the search
// began, that index is searched again without the cache.
//
// Directories on network or user-space file systems, whose changes a watch may
// not see, are never cached. The cache's bytes stay within its budget: the least
// recently used directories are dropped first. Safe from any thread.

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "indexfiles/IndexInfo.h"
#include "indexfiles/IndexSnapshot.h"
#include "indexfiles/KeywordRecordTable.h"
#include "indexfiles/LetterTable.h"
#include "indexfiles/TrigramFilter.h"
#include "query/DirectoryWatch.h"

// One index directory as the cache holds it.
struct TCachedIndex {
    TIndexInfo info;
    std::shared_ptr<const TLetterTable> letterTable;
    // The keyword list, held as bytes (also among `files`).
    std::shared_ptr<const TIndexFile> keywordList;
    // Record tables of the keyword list's blocks, made as lookups first read them
    // (a few kilobytes for each letter looked up; not counted in `bytes`).
    std::shared_ptr<TKeywordRecordTables> keywordRecords;
    // The list's byte triples, for substring lookups (made on the second), when
    // every block of the letter table loads.
    mutable TLazyTrigramFilter substrings;
    bool blocksLoad = false;
    std::pair<std::uint64_t, std::uint64_t> identity;  // device, inode
    std::shared_ptr<const std::map<std::string, std::shared_ptr<const TIndexFile>, std::less<>>>
        files;
    std::int64_t bytes = 0;
    // Set when a change to the directory was seen after it was cached.
    std::atomic<bool> changed{false};
    // Files that searches opened from the directory (document and fan lists,
    // contents), kept open until it changes, within the cache's descriptor
    // budget: the indexes a search finds words in are opened without a system
    // call. Guarded by the cache.
    mutable std::map<std::string, std::shared_ptr<const TIndexFile>, std::less<>> keptFiles;
};

class TIndexCache {
  public:
    struct TCounts {
        std::int64_t found = 0;    // directories taken from the cache
        std::int64_t read = 0;     // directories read into it
        std::int64_t dropped = 0;  // dropped for a change or for room
        std::int64_t bytes = 0;    // held now
        std::int64_t directories = 0;
        std::int64_t keptFiles = 0;  // files held open for searches
    };

    // `budgetBytes`: the most the cached files may take in all.
    explicit TIndexCache(std::int64_t budgetBytes);
    ~TIndexCache();
    TIndexCache(const TIndexCache&) = delete;
    TIndexCache& operator=(const TIndexCache&) = delete;

    // Called as a search begins, with its index root (ending with '/'): takes the
    // changes queued since the last look. A root other than the last one, or
    // another directory now under the same path, empties the cache.
    void BeginSearch(const std::string& root);

    // What the cache holds of the directory `name` of the root given to
    // BeginSearch, read into it now when needed; null when it cannot be cached
    // (search it directly).
    std::shared_ptr<const TCachedIndex> Find(const std::string& root, const std::string& name);
    // What the cache knows now of several directories, under one look at it:
    // `known` when it holds the directory (`index`) or leaves it to a direct
    // search (null); otherwise Find reads it.
    struct TLookup {
        std::shared_ptr<const TCachedIndex> index;
        bool known = false;
    };
    void LookUp(const std::string& root, const std::vector<const std::string*>& names,
                std::vector<TLookup>& found);
    // The directory `path` (root and name, ending with '/') as a snapshot of
    // `index`, which Find gave for it: its files come from the cache, and any
    // other is opened from the directory once the cache tells it unchanged
    // (IndexSnapshot.h). A search makes it only when it needs such a file: most
    // indexes of a rare word's search never do.
    std::shared_ptr<TIndexSnapshot> Snapshot(const std::string& path,
                                             const std::shared_ptr<const TCachedIndex>& index);

    // ListIndexDirectories (IndexDirectories.h) of the root given to BeginSearch,
    // kept until an entry of the root changes; listed afresh each time when an
    // entry's kind has to be looked up by its path (symbolic links).
    std::shared_ptr<const std::vector<std::string>> IndexDirectories(const std::string& root);

    // A number that changes whenever what the cache holds may change (a
    // directory read or dropped, the listing renewed, another root) and that no
    // other cache gives: what was made of the cache's contents under one number
    // still holds while the number stays.
    std::uint64_t Generation() const;

    TCounts Counts() const;

  private:
    struct TState;
    std::shared_ptr<TCachedIndex> find(const std::string& root, const std::string& name);

    std::shared_ptr<TState> state_;
};

// The index directories of `root`: from `cache` (after its BeginSearch) when
// there is one, listed now otherwise.
std::shared_ptr<const std::vector<std::string>> IndexDirectoriesOf(const std::string& root,
                                                                   TIndexCache* cache);
