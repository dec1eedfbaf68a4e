#pragma once
// What one search asks of the engine, and what it gives back.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "query/CandidateList.h"
#include "query/HitIndexes.h"
#include "query/HitList.h"
#include "query/SearchControl.h"

class TIndexCache;

struct TSearchOptions {
    std::string indexRoot;  // ends with '/'
    // Hits kept; the list is cut to this many in its order.
    std::int64_t hitLimit = 1000;
    // About the memory the hit list may take before it spills to a temporary
    // file (THitList::SpillAbove); 0: every hit is held in memory.
    std::size_t hitMemory = 0;
    bool caseSensitive = true;
    bool prefixMatch = false;  // words match keywords that begin with them
    bool totalSearch = false;  // words match keywords that contain them
    TCandidateKinds kinds;
    // Index directory names the search is limited to; empty: every one.
    std::vector<std::string> onlyIndexes;
    // Threads searching index directories at once, this one included, at most;
    // 0: as many as the processors (query/SearchHelpers.h). Many small indexes
    // gain; the result is the same.
    std::size_t threads = 0;
    // Hits the threads of a parallel search may hold ahead of the merger before
    // they stop taking more indexes; a thread hands over a quarter of it without
    // waiting for the end of its run. Bounds the memory of a search without a limit.
    std::size_t parallelHeldHits = 16384;
    // Looked at after each index and every few steps of work inside one (words,
    // keywords, candidate lists, documents). When it says stop, the search ends
    // with the hits found so far; an index whose word lists were not all combined
    // adds no hit, so every hit kept matches the whole query.
    TSearchControl control;
    // What earlier searches of a long-running process read (query/IndexCache.h);
    // null: every index is read afresh. The result is the same.
    std::shared_ptr<TIndexCache> indexCache;
};

struct TSearchResult {
    THitList hits;
    // Candidates of every index searched, before the conditions and the limit.
    std::int64_t candidateTotal = 0;
    // Ended by the control rather than by the last index or the hit limit.
    bool stopped = false;
    // The index directories that produced the hits, as the search read them: what
    // is read for a hit afterwards (its extract) must come from there.
    std::shared_ptr<const THitIndexes> indexes = std::make_shared<THitIndexes>();
};
