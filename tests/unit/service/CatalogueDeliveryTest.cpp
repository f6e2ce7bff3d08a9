// How catalogue replies reach their caller: through the delivery (the main-thread queue in the
// app), only for requests still wanted (a reload or a cancel drops the older reply), and only
// for replies within the limits (time, size, nesting, redirects).

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/tasks/MainThreadQueue.h"
#include "service/CatalogueManager.h"
#include "support/ServerProcess.h"

namespace vr360 {
namespace {

using test::FixedReplyServer;

constexpr const char* kKey = "AbCdEfGhIjKlMnOpQrStUvWxYz012345";

FixedReplyServer::Reply Json(std::string body, int status = 200) {
    FixedReplyServer::Reply reply;
    reply.Status = status;
    reply.Body = std::move(body);
    return reply;
}

std::string Contents(const std::string& id) {
    return R"({"status":"OK","contents":[{"content_id":")" + id + R"("}]})";
}

// What a list scene keeps: the list its callback stored, and how often it was called.
struct ListScene {
    std::optional<ContentDtoList> list;
    int calls = 0;
    std::thread::id thread;
};

CatalogueManager::onCompleteGetContentlList StoreInto(const std::shared_ptr<ListScene>& scene) {
    std::weak_ptr<ListScene> target = scene;
    return [target](std::optional<ContentDtoList> list) {
        if (auto s = target.lock()) {
            s->list = std::move(list);
            s->calls++;
            s->thread = std::this_thread::get_id();
        }
    };
}

class CatalogueDeliveryTest : public ::testing::Test {
protected:
    std::shared_ptr<CatalogueManager> Service(ReplyDelivery delivery = InlineDelivery()) {
        return CatalogueManager::GetInstance(BackendConfig{server.BaseUrl(), kKey}, std::move(delivery));
    }
    // Runs "frames" (drains of the queue) until pred() holds; bounded.
    bool DrainUntil(MainThreadQueue& queue, const std::function<bool()>& pred) {
        return test::WaitUntil([&] {
            queue.Drain();
            return pred();
        });
    }
    FixedReplyServer server;
};

// With the main-thread queue as delivery, the callback and the flag wait for the drain: a
// frame task polling the flag sees it only after the callback has run, on the main thread.
TEST_F(CatalogueDeliveryTest, RepliesWaitForTheMainThreadQueue) {
    server.SetReply(Json(Contents("c1")));
    auto queue = std::make_shared<MainThreadQueue>();
    auto service = Service(queue->Poster());
    auto scene = std::make_shared<ListScene>();
    RequestHandle request = service->getContentList(1, StoreInto(scene));
    ASSERT_TRUE(test::WaitUntil([&] { return queue->PendingCount() == 1; }));
    EXPECT_FALSE(service->IsContentListComplete());
    EXPECT_EQ(scene->calls, 0);
    EXPECT_EQ(queue->Drain(), 1u);
    EXPECT_TRUE(service->IsContentListComplete());
    ASSERT_EQ(scene->calls, 1);
    EXPECT_EQ(scene->thread, std::this_thread::get_id());
    ASSERT_TRUE(scene->list);
    EXPECT_EQ(*(*scene->list)[0]->ContentID(), "c1");
}

// A reload while the first request is in flight: only the second reply is delivered, once,
// whether the delivery is the main-thread queue or inline on the HTTP thread.
TEST_F(CatalogueDeliveryTest, AReloadDeliversOnlyTheNewestReply) {
    server.SetReplyFor("/api/contents?channel_id=1", Json(Contents("old")));
    server.SetReplyFor("/api/contents?channel_id=2", Json(Contents("new")));
    struct Case {
        bool queued;
        bool keepsBoth;  // the scene keeps the first handle too: the service drops the old reply
    };
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(std::string(c.queued ? "main-thread queue" : "inline") + (c.keepsBoth ? ", both handles kept" : ""));
        auto queue = std::make_shared<MainThreadQueue>();
        auto service = Service(c.queued ? queue->Poster() : InlineDelivery());
        auto scene = std::make_shared<ListScene>();
        const std::size_t before = server.RequestCount();
        server.Hold();
        RequestHandle request = service->getContentList(1, StoreInto(scene));
        RequestHandle first;
        ASSERT_TRUE(server.WaitUntilHeld(1));
        // The scene's reload button: a new request, kept in the same member handle (or not).
        if (c.keepsBoth) first = std::move(request);
        request = service->getContentList(2, StoreInto(scene));
        ASSERT_TRUE(server.WaitUntilHeld(2));
        server.Release();
        ASSERT_TRUE(DrainUntil(*queue, [&] { return service->IsContentListComplete(); }));
        ASSERT_TRUE(server.WaitForRequests(before + 1));
        // Whatever of the first request is still on its way has had time to arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        queue->Drain();
        EXPECT_EQ(scene->calls, 1);
        ASSERT_TRUE(scene->list);
        ASSERT_EQ(scene->list->size(), 1u);
        EXPECT_EQ(*(*scene->list)[0]->ContentID(), "new");
    }
}

// A cancelled token request never calls back, and the next token request sees its own reply
// only, never the older one.
TEST_F(CatalogueDeliveryTest, ACancelledTokenRequestNeverCallsBack) {
    server.SetReplyFor("/api/blobsas?cn=old&am=60000", Json(R"({"status":"OK","token":"old-token"})"));
    server.SetReplyFor("/api/blobsas?cn=new&am=60000", Json(R"({"status":"OK","token":"new-token"})"));
    for (bool queued : {true, false}) {
        SCOPED_TRACE(queued ? "main-thread queue" : "inline");
        Log::ClearHistory();
        auto queue = std::make_shared<MainThreadQueue>();
        auto service = Service(queued ? queue->Poster() : InlineDelivery());
        auto oldCalls = std::make_shared<std::atomic<int>>(0);
        auto tokens = std::make_shared<std::vector<std::string>>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        if (!queued) server.Hold();
        RequestHandle request = service->getContentToken("old", "60000", [oldCalls](std::optional<std::string>) {
            oldCalls->fetch_add(1);
        });
        if (queued) {
            // The reply is in, its callback waits in the queue for the next frame.
            ASSERT_TRUE(test::WaitUntil([&] { return queue->PendingCount() == 1; }));
        } else {
            ASSERT_TRUE(server.WaitUntilHeld(1));
        }
        request.Cancel();  // the download popup's cancel button
        server.Release();
        queue->Drain();
        request = service->getContentToken("new", "60000", [tokens, done](std::optional<std::string> token) {
            tokens->push_back(token.value_or("none"));
            done->store(true, std::memory_order_release);
        });
        ASSERT_TRUE(DrainUntil(*queue, [&] { return done->load(std::memory_order_acquire); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        queue->Drain();
        EXPECT_EQ(oldCalls->load(), 0);
        EXPECT_EQ(*tokens, std::vector<std::string>{"new-token"});
    }
}

struct Outcome {
    std::shared_ptr<CatalogueManager> service;
    std::shared_ptr<ListScene> scene;
};

class CatalogueLimitsTest : public CatalogueDeliveryTest {
protected:
    // A channel-list request (as contents, for the shared scene type) that ends in its flag.
    Outcome ContentsOf(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        Outcome out{Service(), std::make_shared<ListScene>()};
        RequestHandle request = out.service->getContentList(5, StoreInto(out.scene));
        EXPECT_TRUE(test::WaitUntil([&] { return out.service->IsContentListComplete(); }, limit));
        return out;
    }
};

std::string Nested(std::size_t depth) {
    // The object and "contents" are two levels; arrays inside them make up the rest.
    const std::size_t inner = depth - 2;
    return R"({"status":"OK","contents":[)" + std::string(inner, '[') + std::string(inner, ']') + "]}";
}

// Replies nested too deep are refused once, at parse time, with a clear error; the list
// scene gets none and leaves its loading state. One level less is read (and then fails for
// its shape, with the list started).
TEST_F(CatalogueLimitsTest, DeeplyNestedRepliesAreRefused) {
    struct Case {
        std::size_t depth;
        bool refused;
    };
    for (const Case& c : {Case{256, false}, Case{257, true}, Case{5000, true}, Case{100000, true}}) {
        SCOPED_TRACE(c.depth);
        Log::ClearHistory();
        server.SetReply(Json(Nested(c.depth)));
        const Outcome out = ContentsOf();
        EXPECT_EQ(out.scene->calls, 1);
        EXPECT_EQ(Log::Contains("completeGetContentList :the JSON is nested deeper than 256 levels"), c.refused);
        if (c.refused) {
            EXPECT_FALSE(out.scene->list);
            EXPECT_EQ(out.service->LastContentListFailure().FailureKind, CatalogueFailure::Kind::BadReply);
        } else {
            EXPECT_TRUE(out.scene->list) << "the list had started when element 0 was found not an object";
        }
    }
}

// A list reply past 128 MiB, streamed by the server without holding it, is cut there: the
// request fails as a transport failure and the server sent only a little more than the limit.
// Just past the limit and far past it, announced by Content-Length or chunked.
TEST_F(CatalogueLimitsTest, AListReplyOverOneHundredTwentyEightMebibytesIsRefused) {
    for (const std::uint64_t bytes : {kListReplyMaxBytes + 1, std::uint64_t{1} << 30}) {
        for (bool chunked : {false, true}) {
            SCOPED_TRACE(std::to_string(bytes) + (chunked ? " chunked" : " content-length"));
            Log::ClearHistory();
            FixedReplyServer::Reply reply;
            reply.StreamBytes = bytes;
            reply.Chunked = chunked;
            server.SetReply(reply);
            const std::uint64_t before = server.StreamedBytes.load();
            const Outcome out = ContentsOf();
            EXPECT_EQ(out.scene->calls, 1);
            EXPECT_FALSE(out.scene->list);
            EXPECT_TRUE(Log::Contains("completeGetContentList :Http Error"));
            const CatalogueFailure& failure = out.service->LastContentListFailure();
            EXPECT_EQ(failure.FailureKind, CatalogueFailure::Kind::Transport);
            EXPECT_EQ(failure.Message, "the reply is larger than 128 MiB; nothing was kept");
            EXPECT_LT(server.StreamedBytes.load() - before, kListReplyMaxBytes + (std::uint64_t{64} << 20));
        }
    }
}

// A server that never answers: the catalogue request ends at its total limit (shortened here
// from 60 s) with the normal failed-list completion.
TEST_F(CatalogueLimitsTest, AStalledServerEndsACatalogueRequestWithinTheTimeLimit) {
    server.Hold();
    auto service = Service();
    TransferLimits limits = service->Client().Limits();
    limits.TotalTimeoutMs = 1000;
    service->Client().SetLimits(limits);
    auto scene = std::make_shared<ListScene>();
    const auto start = std::chrono::steady_clock::now();
    RequestHandle request = service->getContentList(5, StoreInto(scene));
    ASSERT_TRUE(test::WaitUntil([&] { return service->IsContentListComplete(); }, std::chrono::seconds(10)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(scene->calls, 1);
    EXPECT_FALSE(scene->list);
    EXPECT_TRUE(Log::Contains("completeGetContentList :Http Error"));
    EXPECT_NE(service->LastContentListFailure().Message.find("timed out"), std::string::npos);
    server.Release();
}

// A backend that redirects to another port: the request fails naming the redirect, and the
// other server never receives the application key. A redirect within the backend is followed.
TEST_F(CatalogueLimitsTest, ARedirectToAnotherPortDoesNotReceiveTheApplicationKey) {
    FixedReplyServer other;
    other.SetReply(Json(Contents("stolen")));
    FixedReplyServer::Reply away = Json("");
    away.Status = 302;
    away.Headers = {{"Location", other.BaseUrl() + "api/contents?channel_id=5"}};
    server.SetReply(away);
    const Outcome refused = ContentsOf();
    EXPECT_EQ(refused.scene->calls, 1);
    EXPECT_FALSE(refused.scene->list);
    const std::string& message = refused.service->LastContentListFailure().Message;
    EXPECT_NE(message.find("redirect to http://127.0.0.1:" + std::to_string(other.Port()) + "/api/contents refused"),
              std::string::npos)
        << message;
    // A request that reached the other server would be recorded just after its reply.
    EXPECT_FALSE(test::WaitUntil([&] { return other.RequestCount() > 0; }, std::chrono::milliseconds(200)));

    FixedReplyServer::Reply moved = Json("");
    moved.Status = 307;
    moved.Headers = {{"Location", "/api/v2/contents"}};
    server.SetReply(moved);
    server.SetReplyFor("/api/v2/contents", Json(Contents("here")));
    const Outcome followed = ContentsOf();
    ASSERT_TRUE(followed.scene->list);
    EXPECT_EQ(*(*followed.scene->list)[0]->ContentID(), "here");
    // The server records a request once its reply is out, so the two may be recorded in
    // either order.
    EXPECT_TRUE(test::WaitUntil([&] {
        for (const auto& r : server.Requests())
            if (r.Target == "/api/v2/contents") return r.Header("X-MOBILE-APPLICATION") == kKey;
        return false;
    }));
}

}  // namespace
}  // namespace vr360
