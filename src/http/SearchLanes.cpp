#include "http/SearchLanes.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <semaphore>
#include <thread>

#include "search/QueryBounds.h"
#include "search/SearchLevels.h"

namespace {

// How often a waiting search looks whether its client is still there.
constexpr std::chrono::milliseconds kCancelPoll{50};

}  // namespace

TSearchLaneSizes DefaultSearchLaneSizes() {
    const std::size_t processors = std::thread::hardware_concurrency();
    return {std::max<std::size_t>(4, 2 * processors), std::max<std::size_t>(2, processors)};
}

bool IsCostlySearch(const TSearchForm& form, const TGatewaySettings& settings) {
    std::size_t weight = CountQueryWords(ComposeEngineQuery(form.querytext, form.extension));
    if (settings.SEARCH_LEVEL == 3) weight *= 4;
    return weight > kCostlySearchWeight;
}

TSearchLanes::TSearchLanes(TSearchLaneSizes sizes)
    : ordinary_(static_cast<std::ptrdiff_t>(std::max<std::size_t>(sizes.ordinary, 1))),
      costly_(static_cast<std::ptrdiff_t>(std::max<std::size_t>(sizes.costly, 1))) {}

bool TSearchLanes::Run(const TSearchForm& form, const TGatewaySettings& settings,
                       const TSearchControl& control, const std::function<void()>& search) {
    std::counting_semaphore<>& slots = IsCostlySearch(form, settings) ? costly_ : ordinary_;
    while (!slots.try_acquire_for(kCancelPoll)) {
        if (control.Cancelled()) return false;
    }
    struct TRelease {
        std::counting_semaphore<>& slots;
        ~TRelease() { slots.release(); }
    } release{slots};
    search();
    return true;
}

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
