// The main-thread queue: work posted from other threads runs on the main thread, once, in
// posting order, at the start of the next frame; a post after the engine has gone is dropped.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/tasks/MainThreadQueue.h"

namespace vr360 {
namespace {

TEST(MainThreadQueueTest, PostsFromManyThreadsRunOnTheMainThreadInTheirOrder) {
    Engine engine;
    constexpr int kThreads = 4;
    constexpr int kPosts = 500;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::vector<int>> seen(kThreads);  // main thread only
    std::atomic<int> wrongThread{0};
    std::atomic<int> posted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i) {
                engine.Post([&, t, i] {
                    if (std::this_thread::get_id() != mainThread) wrongThread++;
                    seen[t].push_back(i);
                });
                posted++;
            }
        });
    }
    // Frames run while the threads post; each drain takes what was there at its start.
    while (posted.load() < kThreads * kPosts) engine.RunFrame();
    for (auto& thread : threads) thread.join();
    engine.RunFrame();
    EXPECT_EQ(wrongThread.load(), 0);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kPosts)) << "thread " << t;
        for (int i = 0; i < kPosts; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST(MainThreadQueueTest, PostedWorkRunsAfterInputAndBeforeTheLateSteps) {
    Engine engine;
    std::vector<std::string> order;
    engine.AddFrameHook(FramePhase::Input, [&] { order.push_back("input"); });
    engine.AddFrameHook(FramePhase::Late, [&] { order.push_back("late"); });
    std::thread worker([&] { engine.Post([&] { order.push_back("posted"); }); });
    worker.join();
    engine.RunFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"input", "posted", "late"}));
}

TEST(MainThreadQueueTest, WorkPostedWhileDrainingWaitsForTheNextFrame) {
    Engine engine;
    int frameOfSecond = -1;
    int frame = 0;
    engine.Post([&] { engine.Post([&] { frameOfSecond = frame; }); });
    frame = 1;
    engine.RunFrame();
    EXPECT_EQ(frameOfSecond, -1);
    frame = 2;
    engine.RunFrame();
    EXPECT_EQ(frameOfSecond, 2);
}

TEST(MainThreadQueueTest, ThrowingWorkIsLoggedAndTheRestStillRuns) {
    Log::ClearHistory();
    MainThreadQueue queue;
    int ran = 0;
    queue.Post([] { throw std::runtime_error("boom"); });
    queue.Post([&] { ran++; });
    EXPECT_EQ(queue.Drain(), 2u);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(Log::Contains("posted work failed: boom"));
}

// A worker that outlives the engine posts through the engine's Poster: the post is dropped and
// what it captured is released, instead of touching the freed queue.
TEST(MainThreadQueueTest, APostAfterTheEngineHasGoneIsDropped) {
    MainThreadQueue::PostFunction post;
    auto captured = std::make_shared<int>(7);
    std::weak_ptr<int> watch = captured;
    {
        Engine engine;
        post = engine.Poster();
        post([] {});  // pending when the engine goes: dropped unrun
    }
    bool ran = false;
    std::thread late([&, captured = std::move(captured)]() mutable {
        post([&ran, captured] { ran = true; });
    });
    late.join();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace vr360
