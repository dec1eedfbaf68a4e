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

using TSlots = std::counting_semaphore<>;

struct TLanes {
    explicit TLanes(TSearchLaneSizes sizes)
        : ordinary(static_cast<std::ptrdiff_t>(std::max<std::size_t>(sizes.ordinary, 1))),
          costly(static_cast<std::ptrdiff_t>(std::max<std::size_t>(sizes.costly, 1))) {}
    TSlots ordinary;
    TSlots costly;
};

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

TResultPageBuilder BoundSearchesByLane(TResultPageBuilder buildPage, TSearchLaneSizes sizes) {
    auto lanes = std::make_shared<TLanes>(sizes);
    return [buildPage = std::move(buildPage), lanes](const TSearchForm& form,
                                                     const TGatewaySettings& settings,
                                                     const TSearchControl& control) {
        TSlots& slots = IsCostlySearch(form, settings) ? lanes->costly : lanes->ordinary;
        while (!slots.try_acquire_for(kCancelPoll)) {
            if (control.Cancelled()) return TFillText();
        }
        struct TRelease {
            TSlots& slots;
            ~TRelease() { slots.release(); }
        } release{slots};
        return buildPage(form, settings, control);
    };
}
