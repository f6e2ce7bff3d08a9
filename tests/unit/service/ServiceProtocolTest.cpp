// The mobile-service client against a loopback server that records what it receives.

#include <atomic>
#include <map>
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "service/CustomQuery.h"
#include "service/MobileServiceClient.h"
#include "support/ServerProcess.h"

namespace vr360 {
namespace {

using test::FixedReplyServer;

// Sends requests through a MobileServiceClient to a loopback server and compares the recorded
// method, target, headers and body with the expected ones, as well as the log lines and the data
// given to callbacks. The fixture sets a default reply and clears the log; a test that needs
// another reply sets it before sending. Callbacks run while the test thread waits, so they signal
// through atomics, and results are read only after the wait. Request handles are kept in locals
// meanwhile, because dropping one withdraws its request. The last few tests need no server and
// check URL joining, query text and provider names.
constexpr const char* kKey = "AbCdEfGhIjKlMnOpQrStUvWxYz012345";

// The id member gives Update the last part of its path, as in tables/items/7.
struct Item {
    std::string id;
    std::string title;
};
void to_json(nlohmann::json& j, const Item& v) { j = {{"id", v.id}, {"title", v.title}}; }
// value() gives the default "" for a missing key, so a partial object still decodes. It throws
// when the JSON is not an object or a key holds another type.
void from_json(const nlohmann::json& j, Item& v) {
    v.id = j.value("id", "");
    v.title = j.value("title", "");
}

// Has no id member, so HasIdProperty is false for it and Update cannot build a path.
struct NoId {
    std::string title;
};
void to_json(nlohmann::json& j, const NoId& v) { j = {{"title", v.title}}; }
void from_json(const nlohmann::json& j, NoId& v) { v.title = j.value("title", ""); }

// Counts callback runs; each must run exactly once.
struct Calls {
    std::atomic<int> count{0};
    // Starts at -1, which is no HTTP status, so a value that was never stored cannot pass for a
    // reply.
    std::atomic<long> status{-1};
};

// The callback shares ownership of calls, so the counters exist as long as it does. It stores the
// status before it raises the count: tests wait on the count and then read the status.
template <typename T>
ServiceCallback<T> Count(std::shared_ptr<Calls> calls) {
    return [calls](const ServiceResponse<T>& r) {
        calls->status = r.StatusCode;
        calls->count++;
    };
}

class ServiceProtocolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The default body is a single object, also for the requests that expect a list. The
        // operations table checks only their status and that they call back, not their typed data.
        server.SetReply(200, R"({"id":"7","title":"t"})");
        Log::ClearHistory();
    }
    FixedReplyServer server;
    // Declared after server because its initialiser reads the server's address. Members are
    // destroyed in reverse, so the client goes first.
    MobileServiceClient client{server.BaseUrl(), kKey};
};

TEST_F(ServiceProtocolTest, EveryOperationSendsItsResourceHeadersAndLogLine) {
    struct Case {
        const char* name;
        // Returns the handle so that the loop can hold it; a lambda that dropped it would withdraw
        // its own request.
        std::function<RequestHandle(MobileServiceClient&, std::shared_ptr<Calls>)> send;
        const char* method;
        const char* target;
        const char* logLine;
    };
    // Custom APIs go under api/, table calls under tables/ and logins under login/ with the
    // provider name in lower case. A query string inside the API name passes through unchanged.
    // The log line shows the resource without the base URL or its leading slash.
    const std::vector<Case> cases = {
        {"InvokeApi", [](auto& c, auto calls) { return c.template InvokeApi<nlohmann::json>("contents?channel_id=3", Count<nlohmann::json>(calls)); },
         "GET", "/api/contents?channel_id=3", "Custom API Request Uri: api/contents?channel_id=3"},
        {"InvokeApiPost", [](auto& c, auto calls) { return c.template InvokeApiPost<nlohmann::json>("vote", {{"a", "1"}}, Count<nlohmann::json>(calls)); },
         "POST", "/api/vote", "Custom API Request Uri: api/vote"},
        {"Login", [](auto& c, auto calls) { return c.Login(MobileServiceAuthenticationProvider::Google, "tok", Count<MobileServiceUser>(calls)); },
         "POST", "/login/google", "Login Request Uri: login/google"},
        {"Insert", [](auto& c, auto calls) { return c.template GetTable<Item>("items").Insert(Item{"7", "t"}, Count<Item>(calls)); },
         "POST", "/tables/items", "Insert Request: tables/items"},
        {"Read", [](auto& c, auto calls) { return c.template GetTable<Item>("items").Read(Count<std::vector<Item>>(calls)); },
         "GET", "/tables/items", "Read Request: tables/items"},
        {"Update", [](auto& c, auto calls) { return c.template GetTable<Item>("items").Update(Item{"7", "t"}, Count<Item>(calls)); },
         "PATCH", "/tables/items/7", "Update Request Uri: tables/items/7"},
        {"Delete", [](auto& c, auto calls) { return c.template GetTable<Item>("items").Delete("7", Count<Item>(calls)); },
         "DELETE", "/tables/items/7", "Delete Request Uri: tables/items/7"},
        {"Query", [](auto& c, auto calls) { return c.template GetTable<Item>("items").Query(CustomQuery("title eq 'a b'", ""), Count<std::vector<Item>>(calls)); },
         "GET", "/tables/items?$filter=(title%20eq%20'a%20b')", "Query Request: tables/items?$filter=(title%20eq%20'a%20b')"},
        {"Lookup", [](auto& c, auto calls) { return c.template GetTable<Item>("items").Lookup("a1", Count<Item>(calls)); },
         "GET", "/tables/items/a1", "Lookup Request Uri: tables/items/a1"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        auto calls = std::make_shared<Calls>();
        RequestHandle request = c.send(client, calls);
        ASSERT_TRUE(test::WaitUntil([&] { return calls->count.load() == 1; }));
        EXPECT_EQ(calls->status.load(), 200);
        // Each request is finished before the next is sent, so record i belongs to case i and the
        // server must hold i + 1 of them.
        ASSERT_TRUE(server.WaitForRequests(i + 1));
        const auto recorded = server.Requests()[i];
        EXPECT_EQ(recorded.Method, c.method);
        EXPECT_EQ(recorded.Target, c.target);
        EXPECT_EQ(recorded.Header("X-MOBILE-APPLICATION"), kKey);
        EXPECT_EQ(recorded.Header("Accept"), "application/json");
        // No user is set on this client, so the header must be absent, not merely empty.
        EXPECT_FALSE(recorded.HasHeader("X-MOBILE-AUTH"));
        EXPECT_TRUE(Log::Contains(c.logLine));
    }
    // The key never reaches the log.
    EXPECT_FALSE(Log::Contains(kKey));
}

TEST_F(ServiceProtocolTest, AuthHeaderOnlyWithAUserToken) {
    auto calls = std::make_shared<Calls>();
    // A user with an empty token counts as no sign-in: neither the header nor the user id line may
    // appear.
    client.SetUser(MobileServiceUser{"", User{"u0"}});
    RequestHandle first = client.InvokeApi<nlohmann::json>("a", Count<nlohmann::json>(calls));
    client.SetUser(MobileServiceUser{"secret-token", User{"u1"}});
    // Sent without waiting for the first request. The headers must therefore be settled when a
    // request is made, or the token set in between could end up on "a".
    RequestHandle second = client.InvokeApi<nlohmann::json>("b", Count<nlohmann::json>(calls));
    ASSERT_TRUE(test::WaitUntil([&] { return calls->count.load() == 2; }));
    ASSERT_TRUE(server.WaitForRequests(2));
    // The two requests overlap and may be recorded in either order, so they are looked up by
    // target.
    std::map<std::string, test::FixedReplyServer::Recorded> byTarget;
    for (auto& r : server.Requests()) byTarget[r.Target] = r;
    EXPECT_FALSE(byTarget["/api/a"].HasHeader("X-MOBILE-AUTH"));
    EXPECT_EQ(byTarget["/api/b"].Header("X-MOBILE-AUTH"), "secret-token");
    EXPECT_TRUE(Log::Contains("Auth UserId:u1"));
    EXPECT_FALSE(Log::Contains("Auth UserId:u0"));
    EXPECT_FALSE(Log::Contains("secret-token"));
}

TEST_F(ServiceProtocolTest, LoginPostsOnlyTheAccessTokenAndDecodesTheUser) {
    server.SetReply(200, R"({"authenticationToken":"abc","user":{"userId":"Google:42"}})");
    std::atomic<bool> done{false};
    std::optional<MobileServiceUser> user;
    // The callback writes to locals by reference. The handle is declared after them and so is
    // destroyed before them when the test ends early.
    RequestHandle request = client.Login(MobileServiceAuthenticationProvider::EnterpriseDirectory, "the-token",
                 [&](const ServiceResponse<MobileServiceUser>& r) {
                     user = r.Data;
                     done.store(true, std::memory_order_release);
                 });
    ASSERT_TRUE(test::WaitUntil([&] { return done.load(std::memory_order_acquire); }));
    ASSERT_TRUE(server.WaitForRequests(1));
    const auto recorded = server.Requests()[0];
    EXPECT_EQ(recorded.Target, "/login/enterprisedirectory");
    // Compared as parsed JSON, so spacing does not matter, but an extra field in the body would
    // fail.
    EXPECT_EQ(nlohmann::json::parse(recorded.Body), nlohmann::json({{"access_token", "the-token"}}));
    EXPECT_EQ(recorded.Header("Content-Type"), "application/json");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->authenticationToken, "abc");
    EXPECT_EQ(user->user.userId, "Google:42");
    EXPECT_FALSE(client.User().has_value());  // a login delivers the reply, it does not sign in
}

TEST_F(ServiceProtocolTest, PostSendsFormFieldsInMapOrder) {
    auto calls = std::make_shared<Calls>();
    RequestHandle request = client.InvokeApiPost<nlohmann::json>("form", {{"b", "2 & 3"}, {"a", "x=y"}}, Count<nlohmann::json>(calls));
    ASSERT_TRUE(server.WaitForRequests(1));
    const auto recorded = server.Requests()[0];
    // The fields go out sorted by key, a before b, although b is given first. The "=" inside a
    // value becomes %3D and "&" becomes %26, so neither reads as a separator, and a space becomes
    // %20 rather than "+".
    EXPECT_EQ(recorded.Body, "a=x%3Dy&b=2%20%26%203");
    EXPECT_EQ(recorded.Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(ServiceProtocolTest, UpdateWithoutIdSendsNothingAndNeverCallsBack) {
    auto calls = std::make_shared<Calls>();
    RequestHandle update = client.GetTable<NoId>("items").Update(NoId{"t"}, Count<NoId>(calls));
    // Looked up with no wait, so the refusal must be logged before Update returns.
    EXPECT_TRUE(Log::Contains("Unable to get 'id' property"));
    // A request sent afterwards is the only one the server sees.
    auto after = std::make_shared<Calls>();
    RequestHandle read = client.GetTable<NoId>("items").Read(Count<std::vector<NoId>>(after));
    ASSERT_TRUE(test::WaitUntil([&] { return after->count.load() == 1; }));
    ASSERT_TRUE(server.WaitForRequests(1));
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].Method, "GET");
    // The caller gets no failure reply either; the log line is the only sign.
    EXPECT_EQ(calls->count.load(), 0);
}

TEST_F(ServiceProtocolTest, TypedBodyIsDecodedOrNone) {
    std::atomic<int> done{0};
    std::optional<std::vector<Item>> list;
    std::optional<Item> item;
    server.SetReply(200, R"([{"id":"1","title":"a"},{"id":"2","title":"b"}])");
    RequestHandle read = client.GetTable<Item>("items").Read([&](const ServiceResponse<std::vector<Item>>& r) {
        list = r.Data;
        done++;
    });
    ASSERT_TRUE(test::WaitUntil([&] { return done.load() == 1; }));
    // Changed only after the first callback has run, so that the read still gets its list.
    server.SetReply(200, "not json");
    RequestHandle lookup = client.GetTable<Item>("items").Lookup("1", [&](const ServiceResponse<Item>& r) {
        item = r.Data;
        // The raw text is delivered even when it does not decode, so a caller that finds no Data
        // can still look at Content.
        EXPECT_EQ(r.Content, "not json");
        done++;
    });
    ASSERT_TRUE(test::WaitUntil([&] { return done.load() == 2; }));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[1].title, "b");
    EXPECT_FALSE(item);
}

TEST(ServiceClientTest, UnreachableHostGivesNon200AndEmptyBodyOnce) {
    // No server is started on this port, so the connection has to fail, and the failure must
    // arrive as an ordinary callback.
    MobileServiceClient client("http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/", kKey);
    auto calls = std::make_shared<Calls>();
    // Starts as "unset" so that an empty body from the callback differs from no callback at all.
    std::string body = "unset";
    RequestHandle request = client.InvokeApi<nlohmann::json>("channels", [calls, &body](const ServiceResponse<nlohmann::json>& r) {
        body = r.Content;
        calls->status = r.StatusCode;
        calls->count++;
    });
    ASSERT_TRUE(test::WaitUntil([&] { return calls->count.load() == 1; }));
    EXPECT_NE(calls->status.load(), 200);
    EXPECT_EQ(body, "");
    // Nothing marks the absence of a second callback, so a short pause gives a wrong one time to
    // show.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(calls->count.load(), 1);
}

TEST(ServiceClientTest, OverlappingRequestsEachCallBackOnce) {
    FixedReplyServer server;
    server.SetReply(200, "{}");
    MobileServiceClient client(server.BaseUrl(), kKey);
    constexpr int kRequests = 24;
    // Given its full size at once, because std::atomic can be neither copied nor moved and the
    // vector could not grow.
    std::vector<std::atomic<int>> counts(kRequests);
    // Without this list each handle would be a temporary that ends with its statement and takes
    // its request with it.
    std::vector<RequestHandle> requests;
    for (int i = 0; i < kRequests; ++i)
        requests.push_back(client.InvokeApi<nlohmann::json>(
            "n" + std::to_string(i), [&counts, i](const ServiceResponse<nlohmann::json>&) { counts[i]++; }));
    // Waits only until no counter is zero. The exact count is checked afterwards, so that a
    // request that called back twice fails instead of passing as done.
    ASSERT_TRUE(test::WaitUntil([&] {
        for (auto& c : counts)
            if (c.load() == 0) return false;
        return true;
    }));
    ASSERT_TRUE(server.WaitForRequests(kRequests));
    for (auto& c : counts) EXPECT_EQ(c.load(), 1);
}

TEST(ServiceClientTest, OneSlashBetweenBaseUrlAndResource) {
    struct Case {
        const char* base;
        const char* resource;
        const char* url;
    };
    // Slashes at the end of the base and at the start of the resource are dropped before one is
    // put between them. A path in the base, such as /app, is kept.
    const Case cases[] = {
        {"http://h/", "api/x", "http://h/api/x"},
        {"http://h", "api/x", "http://h/api/x"},
        {"http://h/app/", "api/x", "http://h/app/api/x"},
        {"http://h/app//", "/api/x", "http://h/app/api/x"},
    };
    for (const Case& c : cases) EXPECT_EQ(RestClient(c.base).BuildUrl(c.resource), c.url) << c.base;
}

TEST(CustomQueryTest, Text) {
    struct Case {
        const char* filter;
        const char* orderBy;
        const char* text;
    };
    // The filter is wrapped in parentheses and comes before the order. An empty part leaves out
    // its key too, and with both empty there is not even a "?", so the text can always be appended
    // to a resource.
    const Case cases[] = {
        {"title eq 'a b'", "title desc", "?$filter=(title%20eq%20'a%20b')&$orderby=title%20desc"},
        {"", "title desc", "?$orderby=title%20desc"},
        {"x gt 1", "", "?$filter=(x%20gt%201)"},
        {"", "", ""},
        {"a&b=%", "", "?$filter=(a&b=%)"},  // only spaces are escaped
    };
    for (const Case& c : cases) EXPECT_EQ(CustomQuery(c.filter, c.orderBy).ToString(), c.text) << c.filter;
}

TEST(ServiceRecordsTest, ProviderNamesAndValues) {
    // The numbers are pinned at both ends, so adding or moving an enumerator between them shows up
    // here.
    EXPECT_EQ(static_cast<int>(MobileServiceAuthenticationProvider::PlatformAccount), 0);
    EXPECT_EQ(static_cast<int>(MobileServiceAuthenticationProvider::EnterpriseDirectory), 4);
    EXPECT_STREQ(ProviderName(MobileServiceAuthenticationProvider::Twitter), "Twitter");
    // Checked at compile time, so a wrong answer stops the build, not just the test.
    static_assert(HasIdProperty<MobileServiceDataModel>);
    static_assert(!HasIdProperty<NoId>);
}

}  // namespace
}  // namespace vr360
