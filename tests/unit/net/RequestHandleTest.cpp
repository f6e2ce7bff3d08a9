// A request's owner can cancel it: after Cancel() (or the handle's end) no callback starts, a
// callback already running on the HTTP thread has returned, and a cancel from inside the
// callback itself does not wait for itself.

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "engine/net/RestClient.h"
#include "support/ServerProcess.h"

namespace vr360 {
namespace {

using test::FixedReplyServer;

// Waits until every reply sent before it has been handled: the HTTP thread runs callbacks in
// order of completion, and a later request on the same server completes after the held ones.
void Settle(const RestClient& client) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    RequestHandle probe = client.ExecuteAsync(RestRequest("probe", RestMethod::Get),
                                              [done](RestResponse) { done->store(true, std::memory_order_release); });
    ASSERT_TRUE(test::WaitUntil([&] { return done->load(std::memory_order_acquire); }));
}

TEST(RequestHandleTest, ACancelledOrDroppedRequestNeverCallsBack) {
    FixedReplyServer server;
    server.SetReply(200, "{}");
    server.Hold();
    RestClient client(server.BaseUrl());
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto count = [calls](RestResponse) { calls->fetch_add(1); };
    RequestHandle cancelled = client.ExecuteAsync(RestRequest("a", RestMethod::Get), count);
    {
        RequestHandle dropped = client.ExecuteAsync(RestRequest("b", RestMethod::Get), count);
        ASSERT_TRUE(server.WaitUntilHeld(2));
        cancelled.Cancel();
    }  // `dropped` ends with its owner
    EXPECT_TRUE(cancelled.IsCancelled());
    server.Release();
    Settle(client);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(calls->load(), 0);
}

TEST(RequestHandleTest, CancelWaitsForACallbackRunningOnTheHttpThread) {
    FixedReplyServer server;
    server.SetReply(200, "{}");
    RestClient client(server.BaseUrl());
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    RequestHandle request = client.ExecuteAsync(RestRequest("slow", RestMethod::Get), [started, finished](RestResponse) {
        started->store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        finished->store(true);
    });
    ASSERT_TRUE(test::WaitUntil([&] { return started->load(); }));
    request.Cancel();
    // What the callback stores is in place once Cancel has returned; nothing runs later.
    EXPECT_TRUE(finished->load());
}

TEST(RequestHandleTest, CancelFromInsideTheCallbackReturns) {
    FixedReplyServer server;
    server.SetReply(200, "{}");
    RestClient client(server.BaseUrl());
    auto holder = std::make_shared<RequestHandle>();
    auto held = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    *holder = client.ExecuteAsync(RestRequest("self", RestMethod::Get), [holder, held, done](RestResponse) {
        while (!held->load(std::memory_order_acquire)) std::this_thread::yield();
        holder->Cancel();
        done->store(true);
    });
    held->store(true, std::memory_order_release);
    ASSERT_TRUE(test::WaitUntil([&] { return done->load(); }, std::chrono::seconds(5)));
    holder->Cancel();
}

}  // namespace
}  // namespace vr360
