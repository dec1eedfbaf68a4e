#include "query/IndexCache.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory_resource>

#include "indexfiles/FileRead.h"
#include "indexfiles/IndexFileNames.h"
#include "indexfiles/TSimpleIndexerKeyWords.h"
#include "query/IndexDirectories.h"

namespace {

// Block tables larger than this are left to be read when needed.
constexpr std::int64_t kLargestBlockTable = 4 << 20;
// What holding one directory costs besides its files' bytes.
constexpr std::int64_t kDirectoryOverhead = 1024;
// No directory takes more than this share of the budget.
constexpr std::int64_t kBudgetShare = 4;
// A directory a search used this recently is not dropped for another: searches
// go through the directories in order, and least-recently-used replacement
// would drop each just before the next search needs it. When the budget holds
// fewer directories than the searches use, the first ones read stay and the
// rest are searched directly.
constexpr std::chrono::seconds kKeptAfterUse{60};

// Descriptors all cached directories keep open: at most this many, and at most
// a share of the process's limit (connections and searches need the rest).
constexpr std::size_t kMostKeptDescriptors = 256;
constexpr std::size_t kKeptDescriptorShare = 16;

std::size_t keptDescriptorBudget() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kMostKeptDescriptors;
    return std::min<std::size_t>(kMostKeptDescriptors,
                                 static_cast<std::size_t>(limit.rlim_cur) / kKeptDescriptorShare);
}

using TIdentity = std::pair<std::uint64_t, std::uint64_t>;

// Generations are numbered across all caches of the process.
std::atomic<std::uint64_t> lastGeneration{0};

std::uint64_t nextGeneration() {
    return ++lastGeneration;
}

std::optional<TIdentity> identityOf(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return TIdentity(st.st_dev, st.st_ino);
}

int openDirectory(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The whole file `name` of the directory `dirFd`, at most `maxBytes`; nothing
// when it is missing; throws EInOutError when it cannot be read.
std::optional<std::string> readWhole(int dirFd, const std::string& name,
                                     const std::string& shownName, std::int64_t maxBytes) {
    std::int64_t size = 0;
    int fd;
    try {
        fd = OpenRegularFileAt(dirFd, name, shownName, &size);
    } catch (const EInOutError& e) {
        if (e.code() == ENOENT) return std::nullopt;
        throw;
    }
    const TIndexFile file(fd, shownName, size);
    return file.ReadAll(maxBytes);
}

// Reads what the cache holds of the directory `dirFd` (shown as `path`, ending
// with '/'); null when the directory is one the cache leaves to a direct search
// (a file missing, unreadable or too large: that search reports it as before).
std::shared_ptr<TCachedIndex> readIndex(int dirFd, const std::string& path, std::int64_t maxBytes) {
    auto index = std::make_shared<TCachedIndex>();
    const std::optional<TIdentity> identity = identityOf(dirFd);
    if (!identity) return nullptr;
    index->identity = *identity;
    auto files = std::make_shared<TCachedDirectory::TFiles>();
    std::int64_t bytes = kDirectoryOverhead;
    const auto hold = [&](const std::string& name, std::shared_ptr<const std::string> held) {
        bytes += static_cast<std::int64_t>(held->size() + name.size());
        auto file = std::make_shared<const TIndexFile>(held, path + name);
        files->emplace(name, file);
        return file;
    };
    try {
        {
            std::int64_t size = 0;
            const int fd =
                OpenRegularFileAt(dirFd, kIndexInfoFileName, path + kIndexInfoFileName, &size);
            const TIndexFile info(fd, path + kIndexInfoFileName, size);
            ReadIndexInfo(info.Descriptor(), info.Name(), index->info);
        }
        const std::string tableName = BlockTableName(kKeywordListFileName);
        std::optional<std::string> keywords =
            readWhole(dirFd, kKeywordListFileName, path + kKeywordListFileName, maxBytes);
        std::optional<std::string> table = readWhole(dirFd, tableName, path + tableName,
                                                     TSimpleIndexerKeyWords::kMaxLetterTableBytes);
        if (!keywords || !table) return nullptr;
        index->letterTable = std::make_shared<const TLetterTable>(TLetterTable::Parse(*table));
        index->blocksLoad = TSimpleIndexerKeyWords::LoadsEveryBlock(*index->letterTable);
        for (const std::string& line : index->letterTable->lines)
            bytes += static_cast<std::int64_t>(line.size() + sizeof line);
        auto list = std::make_shared<const std::string>(std::move(*keywords));
        index->keywordList = hold(kKeywordListFileName, list);
        index->keywordRecords = std::make_shared<TKeywordRecordTables>(list);
        for (const char* list : {kDocumentListFileName, kFanIndexFileName}) {
            const std::string name = BlockTableName(list);
            if (std::optional<std::string> blocks =
                    readWhole(dirFd, name, path + name, kLargestBlockTable)) {
                hold(name, std::make_shared<const std::string>(std::move(*blocks)));
            }
        }
    } catch (const std::exception&) {
        return nullptr;
    }
    if (bytes > maxBytes) return nullptr;
    index->bytes = bytes;
    index->files = std::move(files);
    return index;
}

}  // namespace

struct TIndexCache::TState : std::enable_shared_from_this<TState> {
    struct TSlot {
        std::shared_ptr<TCachedIndex> index;  // null: searched directly
        int watch = -1;
        std::pmr::list<std::string>::iterator use;
        std::chrono::steady_clock::time_point used;
    };

    std::mutex mutex;
    std::int64_t budget = 0;
    TDirectoryWatch watch;
    std::string root;
    std::optional<TIdentity> rootIdentity;
    int rootWatch = -1;
    // Every search looks up each directory's slot and moves it to the front of
    // the uses: their nodes are kept together, not spread among the files'
    // bytes, where each look-up would wait for memory several times.
    std::pmr::unsynchronized_pool_resource slotMemory;
    std::pmr::unordered_map<std::string, TSlot> slots{&slotMemory};
    std::pmr::list<std::string> uses{&slotMemory};  // most recently used first
    // The names each watch serves, once per holder (a slot or a reading search).
    std::unordered_map<int, std::vector<std::string>> watched;
    // Directories being read, and whether a change was seen meanwhile.
    std::unordered_map<std::string, bool> reading;
    // The root's index directories, and changes to its entries so far.
    std::shared_ptr<const std::vector<std::string>> listing;
    std::uint64_t rootChanges = 0;
    // When the last search began: the time of use of the directories it takes.
    std::chrono::steady_clock::time_point now;
    // A directory read was not kept for want of room, and none has gone since.
    bool full = false;
    TCounts counts;
    std::uint64_t generation = nextGeneration();
    const std::size_t descriptorBudget = keptDescriptorBudget();

    void lookLocked();
    void changedLocked(const std::string& name);
    void dropLocked(std::pmr::unordered_map<std::string, TSlot>::iterator slot);
    void forgetAllLocked();
    void releaseLocked(int watchNumber, const std::string& name);
    // Whether the least recently used directory may be dropped for another.
    bool evictableLocked() const;
    // Drops directories not used lately until the bytes fit the budget, `keep`
    // last; false when `keep` had to go.
    bool makeRoomLocked(const std::string& keep);
    TCachedDirectory directoryOf(const std::shared_ptr<const TCachedIndex>& index);
    // What a search takes of a slot found for it: its directory (null: searched
    // directly), now the most recently used.
    std::shared_ptr<TCachedIndex> useLocked(TSlot& slot);
};

void TIndexCache::TState::releaseLocked(int watchNumber, const std::string& name) {
    const auto it = watched.find(watchNumber);
    if (it == watched.end()) return;
    std::vector<std::string>& names = it->second;
    if (const auto at = std::find(names.begin(), names.end(), name); at != names.end())
        names.erase(at);
    if (names.empty()) {
        watch.Unwatch(watchNumber);
        watched.erase(it);
    }
}

void TIndexCache::TState::dropLocked(std::pmr::unordered_map<std::string, TSlot>::iterator slot) {
    // A search may still hold the directory: it must not trust it once the watch
    // that would tell it of a change is gone.
    if (slot->second.index) {
        TCachedIndex& index = *slot->second.index;
        index.changed = true;
        counts.bytes -= index.bytes;
        --counts.directories;
        // Searches still holding a kept file close it when done.
        counts.keptFiles -= static_cast<std::int64_t>(index.keptFiles.size());
        index.keptFiles.clear();
    }
    ++counts.dropped;
    full = false;
    generation = nextGeneration();
    releaseLocked(slot->second.watch, slot->first);
    uses.erase(slot->second.use);
    slots.erase(slot);
}

void TIndexCache::TState::changedLocked(const std::string& name) {
    if (const auto slot = slots.find(name); slot != slots.end()) dropLocked(slot);
    if (const auto read = reading.find(name); read != reading.end()) read->second = true;
}

void TIndexCache::TState::forgetAllLocked() {
    while (!slots.empty()) dropLocked(slots.begin());
    for (auto& entry : reading) entry.second = true;
    if (rootWatch >= 0) {
        watch.Unwatch(rootWatch);
        rootWatch = -1;
    }
    rootIdentity.reset();
    listing.reset();
    ++rootChanges;
    generation = nextGeneration();
}

void TIndexCache::TState::lookLocked() {
    bool everything = false;
    std::vector<std::string> names;
    watch.Look([&](const TDirectoryWatch::TChange& change) {
        if (change.overflow || (change.watch == rootWatch && change.name.empty())) {
            // Lost changes, or the root itself was changed, moved or removed.
            everything = true;
            return;
        }
        if (change.watch == rootWatch) {
            names.emplace_back(change.name);
            listing.reset();
            ++rootChanges;
            generation = nextGeneration();
            return;
        }
        const auto it = watched.find(change.watch);
        if (it == watched.end()) return;
        names.insert(names.end(), it->second.begin(), it->second.end());
        // The kernel removed that watch: nobody may unwatch its number again.
        if (change.ended) watched.erase(it);
    });
    if (everything) {
        forgetAllLocked();
        return;
    }
    for (const std::string& name : names) changedLocked(name);
}

bool TIndexCache::TState::evictableLocked() const {
    return !uses.empty() && now - slots.find(uses.back())->second.used >= kKeptAfterUse;
}

bool TIndexCache::TState::makeRoomLocked(const std::string& keep) {
    while (counts.bytes > budget && !uses.empty()) {
        auto last = std::prev(uses.end());
        if (*last == keep && last != uses.begin()) --last;
        if (*last != keep && now - slots.find(*last)->second.used < kKeptAfterUse) {
            last = slots.find(keep)->second.use;
        }
        const bool kept = *last != keep;
        dropLocked(slots.find(*last));
        if (!kept) {
            full = true;
            return false;
        }
    }
    return true;
}

TCachedDirectory TIndexCache::TState::directoryOf(
    const std::shared_ptr<const TCachedIndex>& index) {
    TCachedDirectory directory;
    directory.identity = index->identity;
    directory.files = index->files;
    // The functions hold plain pointers, which std::function stores without an
    // allocation; `owner` keeps both alive.
    directory.owner = std::make_shared<
        const std::pair<std::shared_ptr<TState>, std::shared_ptr<const TCachedIndex>>>(
        shared_from_this(), index);
    TState* const state = this;
    const TCachedIndex* const cached = index.get();
    directory.unchanged = [state, cached] {
        const std::lock_guard lock(state->mutex);
        state->lookLocked();
        return !cached->changed;
    };
    // A kept file is taken only after `unchanged` (a look at the changes) told
    // the directory unchanged, as a file opened anew would be.
    directory.kept = [state, cached](std::string_view name) -> std::shared_ptr<const TIndexFile> {
        const std::lock_guard lock(state->mutex);
        if (cached->changed) return nullptr;
        const auto it = cached->keptFiles.find(name);
        return it == cached->keptFiles.end() ? nullptr : it->second;
    };
    directory.keep = [state, cached](const std::string& name,
                                     const std::shared_ptr<const TIndexFile>& file) {
        const std::lock_guard lock(state->mutex);
        if (cached->changed ||
            state->counts.keptFiles >= static_cast<std::int64_t>(state->descriptorBudget))
            return;
        if (cached->keptFiles.emplace(name, file).second) {
            ++state->counts.keptFiles;
            file->MarkKept();
        }
    };
    return directory;
}

std::shared_ptr<TCachedIndex> TIndexCache::TState::useLocked(TSlot& slot) {
    if (!slot.index) return nullptr;
    uses.splice(uses.begin(), uses, slot.use);
    slot.used = now;
    ++counts.found;
    return slot.index;
}

TIndexCache::TIndexCache(std::int64_t budgetBytes) : state_(std::make_shared<TState>()) {
    state_->budget = std::max<std::int64_t>(budgetBytes, 0);
}

TIndexCache::~TIndexCache() = default;

void TIndexCache::BeginSearch(const std::string& root) {
    TState& state = *state_;
    const std::lock_guard lock(state.mutex);
    // The watch queue is made by the first search, so a process that never
    // searches holds none.
    if (!state.watch.Start()) return;
    state.now = std::chrono::steady_clock::now();
    state.lookLocked();
    // One stat of the root per search: another directory under its path (or
    // another root) starts afresh.
    struct stat st;
    const std::optional<TIdentity> now =
        ::stat(root.empty() ? "." : root.c_str(), &st) == 0
            ? std::optional<TIdentity>(TIdentity(st.st_dev, st.st_ino))
            : std::nullopt;
    if (root == state.root && now && now == state.rootIdentity) return;
    state.forgetAllLocked();
    state.root = root;
    if (!now) return;
    const int fd = openDirectory(root.empty() ? "." : root);
    if (fd < 0) return;
    if (identityOf(fd) == now && IsLocalFileSystem(fd)) {
        state.rootWatch = state.watch.Watch(fd);
        if (state.rootWatch >= 0) state.rootIdentity = now;
    }
    ::close(fd);
}

std::shared_ptr<TIndexSnapshot> TIndexCache::Snapshot(
    const std::string& path, const std::shared_ptr<const TCachedIndex>& index) {
    return std::make_shared<TIndexSnapshot>(path, state_->directoryOf(index));
}

std::shared_ptr<const TCachedIndex> TIndexCache::Find(const std::string& root,
                                                      const std::string& name) {
    return find(root, name);
}

void TIndexCache::LookUp(const std::string& root, const std::vector<const std::string*>& names,
                         std::vector<TLookup>& found) {
    found.assign(names.size(), TLookup{});
    TState& state = *state_;
    const std::lock_guard lock(state.mutex);
    const bool rootWatched = state.rootIdentity && root == state.root;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!rootWatched) {
            found[i].known = true;
            continue;
        }
        const auto slot = state.slots.find(*names[i]);
        if (slot == state.slots.end()) continue;
        found[i].known = true;
        found[i].index = state.useLocked(slot->second);
    }
}

std::shared_ptr<TCachedIndex> TIndexCache::find(const std::string& root, const std::string& name) {
    TState& state = *state_;
    {
        const std::lock_guard lock(state.mutex);
        if (!state.rootIdentity || root != state.root) return nullptr;
        if (const auto slot = state.slots.find(name); slot != state.slots.end())
            return state.useLocked(slot->second);
        // No room, and none to be made: searched directly, without a read.
        if ((state.full || state.counts.bytes >= state.budget) && !state.evictableLocked())
            return nullptr;
        if (!state.reading.emplace(name, false).second) return nullptr;
    }

    // Read without the lock; the watch is in place before the first byte is
    // read, and any change seen meanwhile discards what was read.
    const std::string path = root + name + "/";
    const int fd = openDirectory(path);
    int watchNumber = -1;
    const bool local = fd >= 0 && IsLocalFileSystem(fd);
    if (local) {
        const std::lock_guard lock(state.mutex);
        watchNumber = state.watch.Watch(fd);
        if (watchNumber >= 0) state.watched[watchNumber].push_back(name);
    }
    std::shared_ptr<TCachedIndex> index;
    if (watchNumber >= 0) index = readIndex(fd, path, state.budget / kBudgetShare);
    if (fd >= 0) ::close(fd);

    const std::lock_guard lock(state.mutex);
    state.lookLocked();
    const bool changed = state.reading[name];
    state.reading.erase(name);
    // A directory that could not be opened is left alone: the direct search
    // tells what became of it.
    if (changed || fd < 0 || root != state.root || !state.rootIdentity) {
        state.releaseLocked(watchNumber, name);
        return nullptr;
    }
    state.uses.push_front(name);
    state.generation = nextGeneration();
    TState::TSlot& slot = state.slots[name];
    slot.index = index;
    slot.watch = watchNumber;
    slot.use = state.uses.begin();
    slot.used = state.now;
    ++state.counts.read;
    if (!index) return nullptr;
    state.counts.bytes += index->bytes;
    ++state.counts.directories;
    return state.makeRoomLocked(name) ? index : nullptr;
}

std::shared_ptr<const std::vector<std::string>> TIndexCache::IndexDirectories(
    const std::string& root) {
    TState& state = *state_;
    std::uint64_t changes = 0;
    {
        const std::lock_guard lock(state.mutex);
        if (state.listing && root == state.root) return state.listing;
        changes = state.rootChanges;
    }
    bool looked = false;
    auto listing =
        std::make_shared<const std::vector<std::string>>(ListIndexDirectories(root, &looked));
    const std::lock_guard lock(state.mutex);
    state.lookLocked();
    // Kept only when the root was watched throughout and nothing in it changed.
    if (!looked && root == state.root && state.rootIdentity && changes == state.rootChanges) {
        state.listing = listing;
        state.generation = nextGeneration();
    }
    return listing;
}

std::uint64_t TIndexCache::Generation() const {
    const std::lock_guard lock(state_->mutex);
    return state_->generation;
}

TIndexCache::TCounts TIndexCache::Counts() const {
    const std::lock_guard lock(state_->mutex);
    return state_->counts;
}

std::shared_ptr<const std::vector<std::string>> IndexDirectoriesOf(const std::string& root,
                                                                   TIndexCache* cache) {
    if (cache != nullptr) return cache->IndexDirectories(root);
    return std::make_shared<const std::vector<std::string>>(ListIndexDirectories(root));
}
