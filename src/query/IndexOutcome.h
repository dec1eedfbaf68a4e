#pragma once
// What the search of one index directory found, before it joins the result of
// the whole search (query/OutcomeMerger.h). Indexes may be searched in any order
// and on any thread; their outcomes join in the order of the listing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "indexfiles/IndexSnapshot.h"
#include "query/SearchHit.h"

struct TIndexProblem {
    std::string cause;  // ProblemLog's cause
    std::string line;
};

struct TIndexOutcome {
    // Opened: it takes a place among the numbered indexes and counts as searched.
    bool opened = false;
    // Reports of an index that could not be opened or read, in the order met.
    std::vector<TIndexProblem> problems;
    // The source of its hits, without its number, which the place among the
    // indexes searched before it decides.
    THitSource source;
    // In the order found, their source not yet set; never more than the room the
    // search was given.
    std::vector<TSearchHit> hits;
    std::int64_t candidates = 0;  // before the conditions and the limit
    bool stopped = false;         // the search control ended it
    // Held when it found hits: their extracts are read from it later.
    std::shared_ptr<TIndexSnapshot> snapshot;
};
