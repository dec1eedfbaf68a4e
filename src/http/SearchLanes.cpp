/*
 * Limits how many searches run at once with two lanes of slots, ordinary and costly. All slot
 * counts and queues sit under one mutex. A search that finds no free slot joins its lane's queue
 * in arrival order. Each release, and each waiter taking or leaving its place, wakes only the
 * first waiter. Waiters also wake every kCancelPoll to look at their client's flag.
 * BoundSearchesByLane wraps a page builder so that each call runs inside Run.
 */
#include "http/SearchLanes.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "search/QueryBounds.h"
#include "search/SearchLevels.h"

namespace {

// How often a waiting search looks whether its client is still there.
constexpr std::chrono::milliseconds kCancelPoll{50};

}  // namespace

// hardware_concurrency may report 0; the sizes are then 4 and 2. With 8 processors they are 16 and
// 8.
TSearchLaneSizes DefaultSearchLaneSizes() {
    const std::size_t processors = std::thread::hardware_concurrency();
    return {std::max<std::size_t>(4, 2 * processors), std::max<std::size_t>(2, processors)};
}

// For example, 3 words at SEARCH_LEVEL 3 weigh 12 and are costly. 8 words at another level weigh
// 8, which is not above 8, so that search is ordinary.
bool IsCostlySearch(const TSearchForm& form, const TGatewaySettings& settings) {
    std::size_t weight = CountQueryWords(ComposeEngineQuery(form.querytext, form.extension));
    if (settings.SEARCH_LEVEL == 3) weight *= 4;
    return weight > kCostlySearchWeight;
}

// A size of 0 is raised to 1, so a lane always has at least one slot.
TSearchLanes::TSearchLanes(TSearchLaneSizes sizes)
    : ordinary_{std::max<std::size_t>(sizes.ordinary, 1), {}},
      costly_{std::max<std::size_t>(sizes.costly, 1), {}} {}

void TSearchLanes::wakeFirst(TLane& lane) {
    if (lane.free > 0 && !lane.waiting.empty()) lane.waiting.front()->turn.notify_one();
}

// The fast path is taken only when nobody is queued, so a newcomer never overtakes waiters. `self`
// lives on this stack frame, and both return paths remove its address from the queue before it is
// destroyed. The timed wait lets a waiter notice cancellation, which nothing signals.
bool TSearchLanes::acquire(TLane& lane, const TSearchControl& control) {
    std::unique_lock lock(mutex_);
    if (lane.free > 0 && lane.waiting.empty()) {
        --lane.free;
        return true;
    }
    TWaiter self;
    lane.waiting.push_back(&self);
    for (;;) {
        if (lane.free > 0 && lane.waiting.front() == &self) {
            lane.waiting.pop_front();
            --lane.free;
            wakeFirst(lane);  // several slots may have come free at once
            return true;
        }
        // A wake meant for this waiter would otherwise be lost, so it is passed on to the new
        // first waiter.
        if (control.Cancelled()) {
            lane.waiting.erase(std::find(lane.waiting.begin(), lane.waiting.end(), &self));
            wakeFirst(lane);
            return false;
        }
        self.turn.wait_for(lock, kCancelPoll);
    }
}

void TSearchLanes::release(TLane& lane) {
    const std::lock_guard lock(mutex_);
    ++lane.free;
    wakeFirst(lane);
}

std::size_t TSearchLanes::Waiting() const {
    const std::lock_guard lock(mutex_);
    return ordinary_.waiting.size() + costly_.waiting.size();
}

// The release object gives the slot back even when `search` throws. A search that is refused a
// slot is never called.
bool TSearchLanes::Run(const TSearchForm& form, const TGatewaySettings& settings,
                       const TSearchControl& control, const std::function<void()>& search) {
    TLane& lane = IsCostlySearch(form, settings) ? costly_ : ordinary_;
    if (!acquire(lane, control)) return false;
    struct TRelease {
        TSearchLanes& lanes;
        TLane& lane;
        ~TRelease() { lanes.release(lane); }
    } release{*this, lane};
    search();
    return true;
}

// `page` keeps its empty default when Run refuses the slot. Copies of the returned builder share
// one TSearchLanes through the shared pointer.
TResultPageBuilder BoundSearchesByLane(TResultPageBuilder buildPage,
                                       std::shared_ptr<TSearchLanes> lanes) {
    return [buildPage = std::move(buildPage), lanes = std::move(lanes)](
               const TSearchForm& form, const TGatewaySettings& settings,
               const TSearchControl& control) {
        TFillText page;
        lanes->Run(form, settings, control, [&] { page = buildPage(form, settings, control); });
        return page;
    };
}

TResultPageBuilder BoundSearchesByLane(TResultPageBuilder buildPage, TSearchLaneSizes sizes) {
    return BoundSearchesByLane(std::move(buildPage), std::make_shared<TSearchLanes>(sizes));
}
