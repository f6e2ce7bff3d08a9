// CatalogueManager against crafted replies from a loopback server.

#include <atomic>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "service/CatalogueManager.h"
#include "support/ServerProcess.h"

namespace vr360 {
namespace {

using test::FixedReplyServer;

constexpr const char* kKey = "AbCdEfGhIjKlMnOpQrStUvWxYz012345";

// Where a callback stores its result; reached through a weak_ptr as a scene would.
template <typename List>
struct Received {
    // Empty both before any callback and after a callback that got none; calls tells the two
    // apart.
    std::optional<List> list;
    int calls = 0;
};

// Joins the ids with commas in list order, so one string comparison checks both content and order.
// A missing id shows as "-", and an empty list gives "".
std::string Ids(const ChannelDtoList& list) {
    std::string out;
    for (const auto& c : list) out += (out.empty() ? "" : ",") + c->ChannelID().value_or("-");
    return out;
}

std::string Ids(const ContentDtoList& list) {
    std::string out;
    for (const auto& c : list) out += (out.empty() ? "" : ",") + c->ContentID().value_or("-");
    return out;
}

// Each test gets its own fixture and so its own server, which means recorded requests never carry
// over from another test. Within one test the cases share the server, so each sets its reply
// before it sends a request.
class CatalogueManagerTest : public ::testing::Test {
protected:

    // Each call makes a separate manager with its own client and completion flags, so a case
    // cannot see a flag that an earlier case left set.
    std::shared_ptr<CatalogueManager> Service() {
        return CatalogueManager::GetInstance(BackendConfig{server.BaseUrl(), kKey});
    }

    // Requests the channel list and waits for the flag; the result as the callback got it.
    Received<ChannelDtoList> Channels() {
        auto service = Service();
        auto received = std::make_shared<Received<ChannelDtoList>>();
        std::weak_ptr<Received<ChannelDtoList>> target = received;
        // The handle has to live until the wait below is over: dropping it cancels the request,
        // and the callback would then never run.
        RequestHandle request = service->getChannelList([target](std::optional<ChannelDtoList> list) {
            if (auto r = target.lock()) {
                r->list = std::move(list);
                r->calls++;
            }
        });
        // The flag may only be set once the callback has returned, so a set flag with no call is
        // an error at any moment. The flag must be read first: calls is a plain int that the
        // callback may still be writing, and && reads it only after the flag is seen set.
        EXPECT_FALSE(service->IsChannelListComplete() && received->calls == 0);
        EXPECT_TRUE(test::WaitUntil([&] { return service->IsChannelListComplete(); }));
        return *received;
    }

    // The same steps as Channels(), for the contents of one channel. The handle again stays in
    // scope until the flag is set.
    Received<ContentDtoList> Contents(std::int32_t channel) {
        auto service = Service();
        auto received = std::make_shared<Received<ContentDtoList>>();
        std::weak_ptr<Received<ContentDtoList>> target = received;
        RequestHandle request = service->getContentList(channel, [target](std::optional<ContentDtoList> list) {
            if (auto r = target.lock()) {
                r->list = std::move(list);
                r->calls++;
            }
        });
        EXPECT_TRUE(test::WaitUntil([&] { return service->IsContentListComplete(); }));
        return *received;
    }

    FixedReplyServer server;
};

TEST_F(CatalogueManagerTest, ChannelListReplies) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::optional<std::string> ids;  // none: the callback gets none
        std::string log;                 // a line that must have been written (empty: none)
    };
    // No ids and "" are different outcomes. A bad HTTP status, an empty body, unreadable JSON or a
    // status other than the text "OK" gives the callback none. Once the status is OK the list has
    // started, so a missing or misshapen "channels" gives an empty list plus an error line. An
    // element that is no object ends the reading: a (5) and b (3) are kept and sorted to "b,a",
    // while c after the 7 is lost. Orders compare as numbers, so 9 comes before 10.
    const std::vector<Case> cases = {
        {"ok", 200, R"({"status":"OK","channels":[{"channel_id":"1","disp_order":"2"},{"channel_id":"2","disp_order":"1"}]})", "2,1", ""},
        {"empty", 200, R"({"status":"OK","channels":[]})", "", ""},
        {"ng", 200, R"({"status":"NG","channels":[{"channel_id":"1"}]})", std::nullopt, "completeGetChannelList :Status Error"},
        {"404", 404, R"({"status":"OK","channels":[]})", std::nullopt, "completeGetChannelList :Http Error"},
        {"500", 500, "", std::nullopt, "completeGetChannelList :Http Error"},
        {"empty body", 200, "", std::nullopt, "completeGetChannelList :Http Error"},
        {"not json", 200, "<html>oops</html>", std::nullopt, "completeGetChannelList :"},
        {"cut body", 200, R"({"status":"OK","channels":[{"channel_id":"1")", std::nullopt, "completeGetChannelList :"},
        {"array body", 200, R"([1,2])", std::nullopt, "completeGetChannelList :"},
        {"no status", 200, R"({"channels":[]})", std::nullopt, "completeGetChannelList :"},
        {"status number", 200, R"({"status":1,"channels":[]})", std::nullopt, "completeGetChannelList :"},
        {"missing channels", 200, R"({"status":"OK"})", "", "completeGetChannelList :"},
        {"channels not array", 200, R"({"status":"OK","channels":{"a":1}})", "", "completeGetChannelList :"},
        {"non-object element", 200,
         R"({"status":"OK","channels":[{"channel_id":"a","disp_order":"5"},{"channel_id":"b","disp_order":"3"},7,{"channel_id":"c"}]})",
         "b,a", "completeGetChannelList :"},
        {"numeric sort", 200,
         R"({"status":"OK","channels":[{"channel_id":"10","disp_order":"10"},{"channel_id":"9","disp_order":"9"},{"channel_id":"100","disp_order":"100"}]})",
         "9,10,100", ""},
        {"negative and bad orders", 200,
         R"({"status":"OK","channels":[{"channel_id":"x","disp_order":"abc"},{"channel_id":"n","disp_order":"-3"},{"channel_id":"m"},{"channel_id":"big","disp_order":"2147483648"},{"channel_id":"z","disp_order":"0"}]})",
         "n,z,x,m,big", ""},
    };
    // In the last case -3 and 0 sort first. "abc", a missing order and 2147483648, one more than a
    // 32-bit signed integer holds, are all unreadable and follow in reply order: x, m, big.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::ClearHistory();
        server.SetReply(c.status, c.body);
        const auto received = Channels();
        EXPECT_EQ(received.calls, 1);
        EXPECT_EQ(received.list.has_value(), c.ids.has_value());
        // A mismatch in presence has already failed above; this guard only keeps the comparison
        // from reading an empty optional.
        if (received.list && c.ids) {
            EXPECT_EQ(Ids(*received.list), *c.ids);
        }
        if (!c.log.empty()) {
            EXPECT_TRUE(Log::Contains(c.log));
        } else {
            // A reply without faults must leave no line from the handler, whatever its message.
            EXPECT_FALSE(Log::Contains("completeGetChannelList"));
        }
    }
}

TEST_F(CatalogueManagerTest, ErrorLineIsHandlerNameThenMessage) {
    server.SetReply(200, R"({"status":"OK"})");
    Channels();
    bool found = false;
    // "completeGetChannelList :" is 24 characters long, so a longer line that starts with it
    // carries a message. The HTTP error line is left out because this reply has status 200 and
    // must fail for its missing "channels".
    for (const auto& line : Log::History())
        if (line.rfind("completeGetChannelList :", 0) == 0 && line.size() > 24 && line != "completeGetChannelList :Http Error")
            found = true;
    EXPECT_TRUE(found);
}

TEST_F(CatalogueManagerTest, FieldsAreStringsOnly) {
    // A number, null, an array and an object stand where strings belong. Each such field is left
    // unset without dropping the channel or its good id, and the unknown "extra" is ignored.
    server.SetReply(200, R"({"status":"OK","channels":[{"channel_id":"1","title":5,"summary":null,
        "thumbnail_url":["u"],"disp_order":{"n":1},"extra":"x"}]})");
    const auto received = Channels();
    ASSERT_TRUE(received.list);
    ASSERT_EQ(received.list->size(), 1u);
    const ChannelDto& c = *(*received.list)[0];
    EXPECT_EQ(c.ChannelID(), "1");
    EXPECT_FALSE(c.Title());
    EXPECT_FALSE(c.Summary());
    EXPECT_FALSE(c.ThumbnailURL());
    EXPECT_FALSE(c.DispOrder());
    // Unset fields still get their line, with nothing after the colon.
    EXPECT_EQ(c.Description(), " channel_id :1\n thumbnail_url :\n title :\n summary :\n disp_order :");
}

TEST_F(CatalogueManagerTest, ContentListReplies) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::optional<std::string> ids;
        std::string log;
    };
    // The content list follows the same rules as the channel list: the number 3 ends the reading,
    // so b and a are kept and sorted to "a,b", and d is lost.
    const std::vector<Case> cases = {
        {"ok with all fields", 200,
         R"({"status":"OK","contents":[{"content_id":"c2","disp_order":"2","play_type":"video","container":"k"},{"content_id":"c1","disp_order":"1"}]})",
         "c1,c2", ""},
        {"not json", 200, "garbage", std::nullopt, "completeGetContentList :"},
        {"third element a number", 200,
         R"({"status":"OK","contents":[{"content_id":"b","disp_order":"2"},{"content_id":"a","disp_order":"1"},3,{"content_id":"d"}]})",
         "a,b", "completeGetContentList :"},
        {"ng", 200, R"({"status":"NG"})", std::nullopt, "completeGetContentList :Status Error"},
        {"403", 403, R"({"code":403})", std::nullopt, "completeGetContentList :Http Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::ClearHistory();
        server.SetReply(c.status, c.body);
        const auto received = Contents(3);
        EXPECT_EQ(received.calls, 1);
        EXPECT_EQ(received.list.has_value(), c.ids.has_value());
        if (received.list && c.ids) {
            EXPECT_EQ(Ids(*received.list), *c.ids);
        }
        if (!c.log.empty()) {
            EXPECT_TRUE(Log::Contains(c.log));
        }
    }
    // All cases ask for channel 3, so the first recorded request can stand for the rest.
    const auto requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].Target, "/api/contents?channel_id=3");
}

TEST_F(CatalogueManagerTest, RequestOverloadsSendTheirApiText) {
    // One body serves all three kinds of request; only the targets they send are checked here.
    server.SetReply(200, R"({"status":"OK","contents":[],"token":"t"})");
    auto service = Service();
    RequestHandle contentsOfChannel = service->getContentList(-7, [](std::optional<ContentDtoList>) {});
    // The wait keeps the next content request on this service from cancelling this one before the
    // server has recorded it.
    ASSERT_TRUE(test::WaitUntil([&] { return service->IsContentListComplete(); }));
    RequestHandle contents = service->getContentList([](std::optional<ContentDtoList>) {});
    ASSERT_TRUE(test::WaitUntil([&] { return service->IsContentListComplete(); }));
    // One service object per token request: a new request of a kind cancels the one in flight.
    auto tokens1 = Service(), tokens2 = Service(), tokens3 = Service();
    RequestHandle tokenWithTime = tokens1->getContentToken("box 1", "60000", [](std::optional<std::string>) {});
    RequestHandle token = tokens2->getContentToken("box", [](std::optional<std::string>) {});
    RequestHandle tokenOfBlob = tokens3->getContentToken("box", "5", "b.zip", [](std::optional<std::string>) {});
    RequestHandle channels = service->getChannelList([](std::optional<ChannelDtoList>) {});
    // Two content requests, three token requests and one channel request make six. Their handles
    // are all still in scope, so none is cancelled before it is recorded.
    ASSERT_TRUE(server.WaitForRequests(6));
    // The token and channel requests run on separate clients and may arrive in any order. A
    // multiset ignores the order but still shows a request that was sent twice.
    std::multiset<std::string> targets;
    for (const auto& r : server.Requests()) targets.insert(r.Target);
    // Texts are inserted unencoded; libcurl sends a space as %20 on the wire.
    EXPECT_EQ(targets, (std::multiset<std::string>{"/api/contents?channel_id=-7", "/api/contents",
                                                   "/api/blobsas?cn=box%201&am=60000", "/api/blobsas?cn=box",
                                                   "/api/blobsas?cn=box&am=5&bn=b.zip", "/api/channels"}));
}

TEST_F(CatalogueManagerTest, TokenReplies) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool called;
        std::optional<std::string> token;
        bool errorLog;
    };
    // Unlike the list requests, a failed token request does not call back at all. An OK reply
    // without a token does call back, with none. Only a reply that cannot be read as expected (no
    // JSON, a token that is a number, no status) writes the handler's error line; NG, an HTTP
    // error and an empty body do not.
    const std::vector<Case> cases = {
        {"ok", 200, R"({"status":"OK","token":"se=1&sig=ab"})", true, "se=1&sig=ab", false},
        {"ok without token", 200, R"({"status":"OK"})", true, std::nullopt, false},
        {"ng", 200, R"({"status":"NG","token":"x"})", false, std::nullopt, false},
        {"500", 500, R"({"status":"OK","token":"x"})", false, std::nullopt, false},
        {"empty body", 200, "", false, std::nullopt, false},
        {"not json", 200, "token=x", false, std::nullopt, true},
        {"token number", 200, R"({"status":"OK","token":12})", false, std::nullopt, true},
        {"no status", 200, R"({"token":"x"})", false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::ClearHistory();
        server.SetReply(c.status, c.body);
        // The server keeps counting across the cases, so the wait below is for one request more
        // than there were before this one.
        const std::size_t before = server.RequestCount();
        auto service = Service();
        // The callback shares ownership of the counter and the token, so both stay valid however
        // late it runs.
        auto calls = std::make_shared<std::atomic<int>>(0);
        auto token = std::make_shared<std::optional<std::string>>();
        RequestHandle request = service->getContentToken("box", "60000", [calls, token](std::optional<std::string> t) {
            *token = std::move(t);
            // The release store comes after the token is written and pairs with the acquire load
            // below. A test thread that sees the count of 1 can therefore read the token without a
            // race.
            calls->fetch_add(1, std::memory_order_release);
        });
        ASSERT_TRUE(server.WaitForRequests(before + 1));
        // A channel-list request sent after the token reply went out is handled after it on the
        // one HTTP thread, so its flag bounds the wait for a callback that must not come.
        server.SetReply(200, R"({"status":"OK","channels":[]})");
        auto probe = Service();
        RequestHandle probeRequest = probe->getChannelList([](std::optional<ChannelDtoList>) {});
        ASSERT_TRUE(test::WaitUntil([&] { return probe->IsChannelListComplete(); }));
        EXPECT_EQ(calls->load(std::memory_order_acquire), c.called ? 1 : 0);
        if (c.called) {
            // Compared only after a call, since without one the token keeps its initial empty
            // value.
            EXPECT_EQ(*token, c.token);
        }
        EXPECT_EQ(Log::Contains("mGetContentTokenCallBack callback start"), c.called);
        EXPECT_EQ(Log::Contains("completeGetContentToken :"), c.errorLog);
    }
}

TEST_F(CatalogueManagerTest, TwoInstancesNeverShareAFlag) {
    server.SetReply(200, R"({"status":"OK","channels":[]})");
    auto first = Service();
    auto second = Service();
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(&first->Client(), &second->Client());
    RequestHandle channels = first->getChannelList([](std::optional<ChannelDtoList>) {});
    // The shared reply has no "contents", but a content request that ends with an empty list still
    // completes and sets its flag.
    RequestHandle contents = first->getContentList(1, [](std::optional<ContentDtoList>) {});
    ASSERT_TRUE(test::WaitUntil([&] { return first->IsChannelListComplete() && first->IsContentListComplete(); }));
    // The second service has sent nothing, so a set flag here could only have come from the first.
    EXPECT_FALSE(second->IsChannelListComplete());
    EXPECT_FALSE(second->IsContentListComplete());
}

TEST_F(CatalogueManagerTest, FlagIsFalseUntilTheCallbackHasReturned) {
    server.SetReply(200, R"({"status":"OK","channels":[{"channel_id":"1"}]})");
    // Holding the reply makes the check right after the request certain: without it, a fast reply
    // could set the flag first.
    server.Hold();
    auto service = Service();
    // -1 means the callback never ran, 0 that it saw the flag clear and 1 that it saw it set.
    // Expecting 0 therefore proves both that it ran and that the flag was not yet set.
    auto flagSeenInCallback = std::make_shared<std::atomic<int>>(-1);
    // A weak reference, so that the callback does not keep alive the very service that holds it.
    std::weak_ptr<CatalogueManager> weak = service;
    RequestHandle request = service->getChannelList([flagSeenInCallback, weak](std::optional<ChannelDtoList>) {
        if (auto s = weak.lock()) flagSeenInCallback->store(s->IsChannelListComplete() ? 1 : 0);
    });
    EXPECT_FALSE(service->IsChannelListComplete());
    server.Release();
    ASSERT_TRUE(test::WaitUntil([&] { return service->IsChannelListComplete(); }));
    EXPECT_EQ(flagSeenInCallback->load(), 0);
    // A new request clears the flag again.
    server.Hold();
    RequestHandle again = service->getChannelList([](std::optional<ChannelDtoList>) {});
    EXPECT_FALSE(service->IsChannelListComplete());
    server.Release();
    ASSERT_TRUE(test::WaitUntil([&] { return service->IsChannelListComplete(); }));
}

// A scene that asked for the list is gone when the reply comes: its request handle went with
// it, so the callback never starts, and the service object that the pending request kept alive
// is freed once the transfer has ended. Run under AddressSanitizer, any touch of the freed
// scene state fails the test.
TEST_F(CatalogueManagerTest, ReplyAfterItsOwnerIsGoneDoesNothing) {
    struct SceneState {
        std::optional<ChannelDtoList> list;
        int stores = 0;
        RequestHandle request;
    };
    server.SetReply(200, R"({"status":"OK","channels":[{"channel_id":"1"}]})");
    server.Hold();
    // Lives outside the scene, so it can still be read after the scene is gone and shows whether
    // the callback ever started.
    auto ran = std::make_shared<std::atomic<int>>(0);
    std::weak_ptr<CatalogueManager> weakService;
    {
        auto scene = std::make_shared<SceneState>();
        auto service = Service();
        weakService = service;
        SceneState* raw = scene.get();  // what a careless callback would keep
        scene->request = service->getChannelList([raw, ran](std::optional<ChannelDtoList> list) {
            ran->fetch_add(1);
            raw->list = std::move(list);
            raw->stores++;
        });
        // The request must have reached the server before the scope ends. Otherwise it could be
        // cancelled before it was sent, and no reply would arrive after its owner is gone.
        ASSERT_TRUE(server.WaitUntilHeld(1));
    }  // the scene, its request handle and its reference to the service end here
    server.Release();
    // The pending request holds the last reference to the service, so its expiry marks the end of
    // the transfer. Only then does a count of zero show that the callback will not run any more.
    ASSERT_TRUE(test::WaitUntil([&] { return weakService.expired(); }));
    EXPECT_EQ(ran->load(), 0);
}

TEST(SortByDispOrderTest, StableForEqualAndUnreadableOrders) {
    ChannelDtoList list;
    // Readable orders are c (1), then a and d (both 2, kept in input order). A missing order,
    // "1.5" and " 1" with its leading blank are not read as integers, so b, e and f go to the end
    // in the order they came.
    for (auto [id, order] : std::vector<std::pair<const char*, std::optional<std::string>>>{
             {"a", "2"}, {"b", std::nullopt}, {"c", "1"}, {"d", "2"}, {"e", "1.5"}, {"f", " 1"}}) {
        auto c = std::make_shared<ChannelDto>();
        c->SetChannelID(std::string(id));
        c->SetDispOrder(order);
        list.push_back(c);
    }
    SortByDispOrder(list);
    EXPECT_EQ(Ids(list), "c,a,d,b,e,f");
}

}  // namespace
}  // namespace vr360
