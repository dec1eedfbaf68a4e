// The hand-over of calls from worker threads to the main thread.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "shell/MainThreadQueue.h"

namespace {

// Serves `queue` on the calling thread until `done` is set, then once more.
void serve(TMainThreadQueue& queue, const std::atomic<bool>& done) {
    // The 10 ms poll timeout lets the loop recheck done even when no wake comes.
    while (!done) {
        pollfd fd{queue.WakeFd(), POLLIN, 0};
        ::poll(&fd, 1, 10);
        queue.Drain();
    }
    // A final drain runs calls posted before done was set but after the last drain in the loop.
    queue.Drain();
}

TEST(MainThreadQueue, BatchCallsSurroundEachBatchOfPostedCalls) {
    TMainThreadQueue queue;
    std::vector<std::string> events;  // touched by the serving thread only
    // The begin and end calls run on the serving thread around each drain that runs calls.
    queue.SetBatchCalls([&] { events.push_back("begin"); }, [&] { events.push_back("end"); });
    constexpr int kThreads = 4, kPosts = 500;
    std::vector<std::thread> workers;
    std::atomic<int> finished = 0;
    std::atomic<bool> done = false;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < kPosts; ++i) queue.Post([&] { events.push_back("call"); });
            if (++finished == kThreads) done = true;
        });
    }
    serve(queue, done);
    for (auto& w : workers) w.join();
    EXPECT_EQ(queue.Drain(), 0u);  // nothing queued: no batch calls

    int calls = 0;
    bool inBatch = false;
    std::size_t lastBegin = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i] == "begin") {
            EXPECT_FALSE(inBatch);
            inBatch = true;
            lastBegin = i;
        } else if (events[i] == "end") {
            EXPECT_TRUE(inBatch);
            // A begin followed at once by an end would be an empty batch.
            EXPECT_GT(i, lastBegin + 1);  // a batch has calls
            inBatch = false;
        } else {
            EXPECT_TRUE(inBatch);
            ++calls;
        }
    }
    EXPECT_FALSE(inBatch);
    EXPECT_EQ(calls, kThreads * kPosts);
}

TEST(MainThreadQueue, ManyThreadsLoseNothingAndKeepTheirOrder) {
    constexpr int kThreads = 16, kCalls = 2000;
    TMainThreadQueue queue;
    std::vector<std::pair<int, int>> received;  // touched by the serving thread only
    std::atomic<bool> foreignThread = false;
    // The test thread is the one that serves, so every call must see this thread id.
    const auto mainId = std::this_thread::get_id();

    std::vector<std::thread> workers;
    std::atomic<int> finished = 0;
    std::atomic<bool> done = false;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                // Call blocks until its call has run, so each worker's calls reach the queue in
                // order.
                queue.Call([&, t, i] {
                    if (std::this_thread::get_id() != mainId) foreignThread = true;
                    received.emplace_back(t, i);
                });
            }
            if (++finished == kThreads) done = true;
        });
    }
    serve(queue, done);
    for (auto& w : workers) w.join();

    EXPECT_FALSE(foreignThread);
    ASSERT_EQ(received.size(), static_cast<std::size_t>(kThreads * kCalls));
    std::vector<int> next(kThreads, 0);
    for (const auto& [t, i] : received) {
        // Within each thread the calls must arrive in the order of i, with none lost.
        ASSERT_EQ(i, next[t]) << "thread " << t;
        ++next[t];
    }
}

TEST(MainThreadQueue, CallerWaitsForItsCallAndGetsItsException) {
    TMainThreadQueue queue;
    std::atomic<bool> done = false;
    bool ran = false;
    bool sawRun = false;
    std::string error;
    std::thread worker([&] {
        queue.Call([&] { ran = true; });
        sawRun = ran;  // the call has completed before Call returns
        try {
            // The exception thrown on the serving thread comes back to this caller.
            queue.Call([] { throw std::runtime_error("refused"); });
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        done = true;
    });
    serve(queue, done);
    worker.join();
    EXPECT_TRUE(sawRun);
    EXPECT_EQ(error, "refused");
}

TEST(MainThreadQueue, CloseRunsWhatIsQueuedAndReleasesLaterCallers) {
    TMainThreadQueue queue;
    std::atomic<int> ran = 0;
    std::thread early([&] { queue.Call([&] { ++ran; }); });
    // The wake descriptor becomes readable once the early call is queued, so Close is sure to find
    // it there.
    while (true) {  // wait until the call is queued
        pollfd fd{queue.WakeFd(), POLLIN, 0};
        if (::poll(&fd, 1, 1000) > 0) break;
    }
    // Close runs the queued call, which lets the blocked early caller return.
    queue.Close();
    early.join();
    EXPECT_EQ(ran, 1);

    std::thread late([&] { queue.Call([&] { ++ran; }); });
    late.join();  // returns without anyone serving it
    EXPECT_EQ(ran, 1);
}

TEST(MainThreadQueue, PostedAndWaitingCallsRunInTheOrderHandedOver) {
    TMainThreadQueue queue;
    std::vector<int> received;
    std::atomic<bool> done = false;
    std::thread worker([&] {
        for (int i = 0; i < 300; ++i) {
            if (i % 3 == 0) {
                queue.Call([&, i] { received.push_back(i); });
            } else {
                queue.Post([&, i] { received.push_back(i); });
            }
        }
        queue.Post([] { throw std::runtime_error("dropped"); });
        queue.Call([&] { received.push_back(-1); });
        done = true;
    });
    serve(queue, done);
    worker.join();
    // The 300 numbered calls and the final -1 make 301. The thrown post adds nothing and does not
    // stop the calls after it.
    ASSERT_EQ(received.size(), 301u);
    for (int i = 0; i < 300; ++i) EXPECT_EQ(received[i], i);
    EXPECT_EQ(received.back(), -1);
}

TEST(MainThreadQueue, PostWaitsForRoomWhenFullAndNothingIsLost) {
    // The queue holds at most four calls, so a fifth post blocks until a drain makes room.
    TMainThreadQueue queue(4);
    std::atomic<int> posted = 0;
    int ran = 0;
    std::thread worker([&] {
        for (int i = 0; i < 10; ++i) {
            queue.Post([&] { ++ran; });
            ++posted;
        }
    });
    // Nobody serves yet: the fifth post waits for room.
    while (posted < 4) std::this_thread::yield();
    // The pause gives the worker time to post more calls if nothing held it back.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(posted, 4);
    while (posted < 10) queue.Drain();
    worker.join();
    // This drain runs whatever was posted after the last drain in the loop.
    queue.Drain();
    EXPECT_EQ(ran, 10);
}

TEST(MainThreadQueue, PostAfterCloseAndOnTheMainThread) {
    TMainThreadQueue queue;
    int ran = 0;
    queue.Post([&] { ++ran; });  // the main thread runs its own post at once
    EXPECT_EQ(ran, 1);
    queue.Close();
    std::thread late([&] { queue.Post([&] { ++ran; }); });
    late.join();
    // A post from another thread after Close is dropped, so this drain finds nothing to run.
    queue.Drain();
    EXPECT_EQ(ran, 1);
}

}  // namespace
