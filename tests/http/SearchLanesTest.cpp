// The lanes searches wait in: costly searches never take the slots of ordinary
// ones, and a search whose client has gone stops waiting.
#include "http/SearchLanes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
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
