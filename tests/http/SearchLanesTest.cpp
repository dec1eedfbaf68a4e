// The lanes searches wait in: costly searches never take the slots of ordinary
// ones, waiting searches take turns in arrival order, and a search whose client
// has gone stops waiting.
#include "http/SearchLanes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TSearchForm Form(const std::string& query) {
    TSearchForm form;
    form.querytext = query;
    return form;
}

}  // namespace

TEST(SearchLanes, CostlyByWordsAndSubstringMatching) {
    TGatewaySettings settings;
    settings.SEARCH_LEVEL = 2;
    EXPECT_FALSE(IsCostlySearch(Form("annual report 2003"), settings));
    EXPECT_FALSE(IsCostlySearch(Form("a b c d e f g h"), settings));
    EXPECT_TRUE(IsCostlySearch(Form("a b c d e f g h i"), settings));
    EXPECT_FALSE(IsCostlySearch(Form("a OR b OR c OR d OR e OR f OR g OR h"), settings));
    settings.SEARCH_LEVEL = 3;
    EXPECT_FALSE(IsCostlySearch(Form("annual report"), settings));
    EXPECT_TRUE(IsCostlySearch(Form("annual report 2003"), settings));
}

TEST(SearchLanes, OrdinarySearchesPassBusyCostlyOnes) {
    std::mutex mutex;
    std::condition_variable changed;
    int costlyInside = 0;
    bool release = false;
    const TResultPageBuilder lanes = BoundSearchesByLane(
        [&](const TSearchForm& form, const TGatewaySettings&, const TSearchControl&) {
            if (form.querytext.size() > 20) {
                std::unique_lock lock(mutex);
                ++costlyInside;
                changed.notify_all();
                changed.wait(lock, [&] { return release; });
            }
            return TFillText("page " + form.querytext);
        },
        {.ordinary = 2, .costly = 1});
    const TGatewaySettings settings;
    const TSearchForm costly = Form("a b c d e f g h i j k l");

    // One costly search runs, a second waits for its slot.
    auto first = std::async(std::launch::async, [&] { return lanes(costly, settings, {}); });
    auto second = std::async(std::launch::async, [&] { return lanes(costly, settings, {}); });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return costlyInside == 1; }));
    }
    // Ordinary searches are not queued behind them.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lanes(Form("report"), settings, {}).Text(), "page report");

    // A waiting search whose client has gone gives up.
    TSearchControl gone;
    gone.cancelled = std::make_shared<const std::atomic<bool>>(true);
    EXPECT_TRUE(lanes(costly, settings, gone).Empty());
    {
        const std::lock_guard lock(mutex);
        EXPECT_EQ(costlyInside, 1);
        release = true;
    }
    changed.notify_all();
    EXPECT_EQ(first.get().Text(), "page " + costly.querytext);
    EXPECT_EQ(second.get().Text(), "page " + costly.querytext);
}

// JSON answers search through the same lanes as pages: a costly one waits while
// a costly page holds the only slot, and gives up when its client goes.
TEST(SearchLanes, PagesAndJsonAnswersShareTheSlots) {
    const auto lanes = std::make_shared<TSearchLanes>(TSearchLaneSizes{.ordinary = 1, .costly = 1});
    std::promise<void> inside;
    std::promise<void> leave;
    std::shared_future<void> left = leave.get_future().share();
    const TResultPageBuilder pages = BoundSearchesByLane(
        [&](const TSearchForm&, const TGatewaySettings&, const TSearchControl&) {
            inside.set_value();
            left.wait();
            return TFillText("page");
        },
        lanes);
    const TGatewaySettings settings;
    const TSearchForm costly = Form("a b c d e f g h i j k l");
    auto page = std::async(std::launch::async, [&] { return pages(costly, settings, {}); });
    inside.get_future().wait();

    bool ran = false;
    EXPECT_TRUE(lanes->Run(Form("report"), settings, {}, [&] { ran = true; }));
    EXPECT_TRUE(ran);
    TSearchControl gone;
    gone.cancelled = std::make_shared<const std::atomic<bool>>(true);
    ran = false;
    EXPECT_FALSE(lanes->Run(costly, settings, gone, [&] { ran = true; }));
    EXPECT_FALSE(ran);

    leave.set_value();
    EXPECT_EQ(page.get().Text(), "page");
    EXPECT_TRUE(lanes->Run(costly, settings, {}, [&] { ran = true; }));
    EXPECT_TRUE(ran);
}

// Waiting searches get the slot in the order they came, and one whose client
// leaves gives up its place without holding up those behind it.
TEST(SearchLanes, WaitingSearchesRunInArrivalOrder) {
    TSearchLanes lanes({.ordinary = 1, .costly = 1});
    const TGatewaySettings settings;
    std::promise<void> inside;
    std::promise<void> leave;
    auto holder = std::async(std::launch::async, [&] {
        lanes.Run(Form("report"), settings, {}, [&] {
            inside.set_value();
            leave.get_future().wait();
        });
    });
    inside.get_future().wait();

    std::mutex mutex;
    std::vector<int> order;
    auto gone = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::future<bool>> waiters;
    for (int i = 1; i <= 5; ++i) {
        TSearchControl control;
        if (i == 3) control.cancelled = gone;
        waiters.push_back(std::async(std::launch::async, [&, i, control] {
            return lanes.Run(Form("report"), settings, control, [&] {
                const std::lock_guard lock(mutex);
                order.push_back(i);
            });
        }));
        for (int t = 0; t < 2000 && lanes.Waiting() != static_cast<std::size_t>(i); ++t)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(lanes.Waiting(), static_cast<std::size_t>(i));
    }
    *gone = true;
    EXPECT_FALSE(waiters[2].get());
    EXPECT_EQ(lanes.Waiting(), 4u);

    leave.set_value();
    holder.get();
    for (auto& waiter : waiters) {
        if (waiter.valid()) {
            EXPECT_TRUE(waiter.get());
        }
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 5}));
    EXPECT_EQ(lanes.Waiting(), 0u);
}
