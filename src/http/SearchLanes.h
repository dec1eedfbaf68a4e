#pragma once
// Searches are bound by the processor and each holds its engine, hit list and
// page in memory, so only a few run at once; further ones wait for a slot, first
// come first served. A costly search (many words, or substring matching, which
// reads the whole keyword list for every word) waits in a narrower lane of its
// own, so that however many costly searches arrive, ordinary ones always find the
// slots of theirs free.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "http/FormDecoding.h"
#include "http/ResultPageBuilder.h"
#include "search/GatewaySettings.h"

struct TSearchLaneSizes {
    std::size_t ordinary = 4;
    std::size_t costly = 2;
};

// Ordinary: twice the processors, at least 4 (the processors kept busy while some
// searches wait for the disk). Costly: the processors, at least 2.
TSearchLaneSizes DefaultSearchLaneSizes();

// A query's weight is its word count (query/QueryWords.h), four times that with
// SEARCH_LEVEL 3; above kCostlySearchWeight it is costly. Broadening by
// SEARCH_LEVEL_AUTO is not foreseen: it runs only after a search found little.
inline constexpr std::size_t kCostlySearchWeight = 8;
bool IsCostlySearch(const TSearchForm& form, const TGatewaySettings& settings);

// The slots of both lanes, shared by every kind of search answer (pages, JSON).
class TSearchLanes {
  public:
    explicit TSearchLanes(TSearchLaneSizes sizes = DefaultSearchLaneSizes());

    // Runs `search` in the lane of the form's search once a slot is free and the
    // searches that came to the lane before it have had theirs; false, without
    // running it, when the client went while it waited (control's flag).
    bool Run(const TSearchForm& form, const TGatewaySettings& settings,
             const TSearchControl& control, const std::function<void()>& search);

    // Searches waiting for a slot in either lane.
    std::size_t Waiting() const;

  private:
    // A search waiting for a slot; only the first in line is woken.
    struct TWaiter {
        std::condition_variable turn;
    };
    struct TLane {
        std::size_t free;
        std::deque<TWaiter*> waiting;  // in arrival order
    };

    // Takes a slot of `lane`, in turn; false when the client went first.
    bool acquire(TLane& lane, const TSearchControl& control);
    void release(TLane& lane);

    // Under mutex_: wakes the first waiter of `lane` when a slot is free for it.
    static void wakeFirst(TLane& lane);

    mutable std::mutex mutex_;
    TLane ordinary_;
    TLane costly_;
};

// `buildPage` run in the lane of each search. A search waiting for a slot whose
// client has gone (control's flag) gives up and returns an empty page.
TResultPageBuilder BoundSearchesByLane(TResultPageBuilder buildPage,
                                       std::shared_ptr<TSearchLanes> lanes);
TResultPageBuilder BoundSearchesByLane(TResultPageBuilder buildPage,
                                       TSearchLaneSizes sizes = DefaultSearchLaneSizes());
