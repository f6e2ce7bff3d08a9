// Every transfer ends: time limits on a stalled loopback server, size limits on replies
// streamed without end, redirects within their rules, and file:// reads through WebRequest.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "engine/net/RestClient.h"
#include "engine/net/WebRequest.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

using test::FixedReplyServer;
using Clock = std::chrono::steady_clock;

struct Outcome {
    std::atomic<bool> done{false};
    std::atomic<int> calls{0};
    RestResponse response;  // written before done (release)
};

RequestHandle Get(const RestClient& client, const std::string& resource, const std::shared_ptr<Outcome>& out,
                  std::vector<std::pair<std::string, std::string>> headers = {}) {
    RestRequest request(resource, RestMethod::Get);
    for (auto& [name, value] : headers) request.AddHeader(name, value);
    return client.ExecuteAsync(request, [out](RestResponse response) {
        out->response = std::move(response);
        out->calls++;
        out->done.store(true, std::memory_order_release);
    });
}

bool Wait(const Outcome& out, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return test::WaitUntil([&] { return out.done.load(std::memory_order_acquire); }, limit);
}

FixedReplyServer::Reply Redirect(const std::string& location, int status = 302) {
    FixedReplyServer::Reply reply;
    reply.Status = status;
    reply.Headers = {{"Location", location}};
    return reply;
}

FixedReplyServer::Reply Body(std::string body) {
    FixedReplyServer::Reply reply;
    reply.Body = std::move(body);
    return reply;
}

FixedReplyServer::Reply Streamed(std::uint64_t bytes, bool chunked) {
    FixedReplyServer::Reply reply;
    reply.StreamBytes = bytes;
    reply.Chunked = chunked;
    return reply;
}

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// A server that accepts the connection and then sends nothing: the total limit of REST requests
// ends the request, as an error that says so, close to the limit.
TEST(TransferLimitsTest, AStalledServerEndsARestRequestAtItsTotalLimit) {
    FixedReplyServer server;
    server.Hold();
    RestClient client(server.BaseUrl());
    TransferLimits limits = client.Limits();
    EXPECT_EQ(limits.TotalTimeoutMs, 60000);
    EXPECT_EQ(limits.ConnectTimeoutMs, 15000);
    EXPECT_EQ(limits.LowSpeedSeconds, 30);
    limits.TotalTimeoutMs = 1500;
    client.SetLimits(limits);
    auto out = std::make_shared<Outcome>();
    const auto start = Clock::now();
    RequestHandle request = Get(client, "api/channels", out);
    ASSERT_TRUE(Wait(*out, std::chrono::seconds(10)));
    const auto took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(1400));
    EXPECT_LT(took, std::chrono::milliseconds(5000));
    EXPECT_EQ(out->response.StatusCode, 0);
    EXPECT_TRUE(out->response.Content.empty());
    EXPECT_NE(out->response.ErrorMessage.find("timed out"), std::string::npos) << out->response.ErrorMessage;
    server.Release();
}

// A port whose listen queue is full: the kernel drops further connection attempts, so a
// connect never completes, as with a host that does not answer.
class FullListenQueue {
public:
    FullListenQueue() {
        mListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(mListener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t length = sizeof addr;
        getsockname(mListener, reinterpret_cast<sockaddr*>(&addr), &length);
        mPort = ntohs(addr.sin_port);
        listen(mListener, 0);
        // Fill the queue with connections nobody accepts.
        for (int i = 0; i < 4; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            mFillers.push_back(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~FullListenQueue() {
        for (int fd : mFillers) close(fd);
        close(mListener);
    }
    int Port() const { return mPort; }

private:
    int mListener = -1;
    int mPort = 0;
    std::vector<int> mFillers;
};

TEST(TransferLimitsTest, AConnectionThatIsNeverAcceptedEndsAtTheConnectTimeOut) {
    FullListenQueue port;
    RestClient client("http://127.0.0.1:" + std::to_string(port.Port()) + "/");
    TransferLimits limits = client.Limits();
    limits.ConnectTimeoutMs = 700;
    client.SetLimits(limits);
    auto out = std::make_shared<Outcome>();
    const auto start = Clock::now();
    RequestHandle request = Get(client, "api/channels", out);
    ASSERT_TRUE(Wait(*out, std::chrono::seconds(10)));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(out->response.StatusCode, 0);
    // curl words it "Connection timeout after N ms" or "Failed to connect ... Timeout was reached",
    // depending on how far the handshake got before the limit.
    std::string message = out->response.ErrorMessage;
    std::transform(message.begin(), message.end(), message.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(message.find("timeout"), std::string::npos) << out->response.ErrorMessage;
}

// A download has no total limit, but one that stops moving ends by the low-speed rule.
TEST(TransferLimitsTest, AStalledDownloadEndsByTheLowSpeedRule) {
    FixedReplyServer server;
    server.Hold();
    auto request = WebRequest::Get(server.BaseUrl() + "files/a.jpg");
    EXPECT_EQ(request->Limits().TotalTimeoutMs, 0);
    TransferLimits limits = request->Limits();
    limits.LowSpeedSeconds = 1;
    request->SetLimits(limits);
    const auto start = Clock::now();
    request->Send();
    ASSERT_TRUE(test::WaitUntil([&] { return request->IsDone(); }, std::chrono::seconds(10)));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(5000));
    EXPECT_TRUE(request->IsError());
    EXPECT_NE(request->Error().find("too slow"), std::string::npos) << request->Error();
    server.Release();
}

// Replies of 1 GB, announced by Content-Length or chunked without one, are cut at the limit:
// the client stops reading (the server streamed only a little of the body), keeps nothing, and
// says why.
TEST(TransferLimitsTest, RepliesOverTheirSizeLimitAreRefusedWhileStreaming) {
    struct Case {
        const char* name;
        bool chunked;
        bool web;  // WebRequest with a limit, else a REST request (16 MiB)
    };
    const Case cases[] = {
        {"rest, content-length", false, false},
        {"rest, chunked", true, false},
        {"web, content-length", false, true},
        {"web, chunked", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixedReplyServer server;
        server.SetReply(Streamed(kGiB, c.chunked));
        std::string error;
        if (c.web) {
            auto request = WebRequest::Get(server.BaseUrl() + "thumb.jpg", 4u * 1024 * 1024);
            request->Send();
            ASSERT_TRUE(test::WaitUntil([&] { return request->IsDone(); }, std::chrono::seconds(30)));
            EXPECT_TRUE(request->IsError());
            EXPECT_TRUE(request->Data().empty());
            EXPECT_EQ(request->Error(), "the reply is larger than 4 MiB; nothing was kept");
        } else {
            RestClient client(server.BaseUrl());
            auto out = std::make_shared<Outcome>();
            RequestHandle request = Get(client, "api/channels", out);
            ASSERT_TRUE(Wait(*out, std::chrono::seconds(30)));
            EXPECT_EQ(out->response.StatusCode, 0);
            EXPECT_TRUE(out->response.Content.empty());
            EXPECT_EQ(out->response.ErrorMessage, "the reply is larger than 16 MiB; nothing was kept");
        }
        // Socket buffers hold a few MiB at most; the rest of the GB was never sent.
        EXPECT_LT(server.StreamedBytes.load(), 64u * 1024 * 1024);
    }
}

TEST(TransferLimitsTest, ARestReplyAtTheLimitIsKept) {
    FixedReplyServer server;
    server.SetReply(Streamed(kRestMaxReplyBytes, true));
    RestClient client(server.BaseUrl());
    auto out = std::make_shared<Outcome>();
    RequestHandle request = Get(client, "api/channels", out);
    ASSERT_TRUE(Wait(*out, std::chrono::seconds(30)));
    EXPECT_EQ(out->response.StatusCode, 200) << out->response.ErrorMessage;
    EXPECT_EQ(out->response.Content.size(), kRestMaxReplyBytes);
}

// A REST request carries the client's credentials: it follows a redirect within its own
// scheme, host and port, and refuses one that leaves them before the other server is asked.
TEST(TransferLimitsTest, RestRedirectsStayOnTheirOrigin) {
    FixedReplyServer server;
    FixedReplyServer other;
    other.SetReply(200, "{\"other\":true}");
    server.SetReplyFor("/api/moved", Redirect("/api/here", 301));
    server.SetReplyFor("/api/here", Body("{\"here\":true}"));
    server.SetReplyFor("/api/away", Redirect(other.BaseUrl() + "api/x?sig=secret"));
    server.SetReplyFor("/api/loop", Redirect("/api/loop", 307));
    RestClient client(server.BaseUrl());
    const std::vector<std::pair<std::string, std::string>> key = {{"X-MOBILE-APPLICATION", "the-key"}};

    auto moved = std::make_shared<Outcome>();
    RequestHandle r1 = Get(client, "api/moved", moved, key);
    ASSERT_TRUE(Wait(*moved));
    EXPECT_EQ(moved->response.StatusCode, 200) << moved->response.ErrorMessage;
    EXPECT_EQ(moved->response.Content, "{\"here\":true}");

    auto away = std::make_shared<Outcome>();
    RequestHandle r2 = Get(client, "api/away", away, key);
    ASSERT_TRUE(Wait(*away));
    EXPECT_EQ(away->response.StatusCode, 0);
    const std::string& error = away->response.ErrorMessage;
    EXPECT_NE(error.find("redirect to http://127.0.0.1:" + std::to_string(other.Port()) +
                         "/api/x refused: a request that carries the application key"),
              std::string::npos)
        << error;
    EXPECT_EQ(error.find("secret"), std::string::npos) << "the redirect's query is not repeated";

    auto loop = std::make_shared<Outcome>();
    RequestHandle r3 = Get(client, "api/loop", loop, key);
    ASSERT_TRUE(Wait(*loop));
    EXPECT_EQ(loop->response.StatusCode, 0);
    EXPECT_NE(loop->response.ErrorMessage.find("redirects"), std::string::npos) << loop->response.ErrorMessage;

    // A request that reached the other server would be recorded just after its reply.
    EXPECT_FALSE(test::WaitUntil([&] { return other.RequestCount() > 0; }, std::chrono::milliseconds(200)))
        << "the other server never saw the key";
    // Followed in the server: moved, here, away, then the loop's first request and 5 redirects.
    ASSERT_TRUE(server.WaitForRequests(9));
    for (const auto& r : server.Requests()) EXPECT_EQ(r.Header("X-MOBILE-APPLICATION"), "the-key") << r.Target;
}

// Plain downloads follow redirects to other hosts (as CDNs answer), but only to http and
// https, and at most five.
TEST(TransferLimitsTest, DownloadsFollowRedirectsToOtherServers) {
    FixedReplyServer server;
    FixedReplyServer cdn;
    cdn.SetReply(200, "IMAGE");
    server.SetReplyFor("/thumb.jpg", Redirect(cdn.BaseUrl() + "cdn/thumb.jpg"));
    server.SetReplyFor("/ftp.jpg", Redirect("ftp://127.0.0.1/thumb.jpg"));
    server.SetReplyFor("/file.jpg", Redirect("file:///etc/hostname"));
    server.SetReplyFor("/loop.jpg", Redirect("/loop.jpg"));
    auto follow = WebRequest::Get(server.BaseUrl() + "thumb.jpg");
    auto ftp = WebRequest::Get(server.BaseUrl() + "ftp.jpg");
    auto file = WebRequest::Get(server.BaseUrl() + "file.jpg");
    auto loop = WebRequest::Get(server.BaseUrl() + "loop.jpg");
    for (auto* r : {follow.get(), ftp.get(), file.get(), loop.get()}) r->Send();
    for (auto* r : {follow.get(), ftp.get(), file.get(), loop.get()})
        ASSERT_TRUE(test::WaitUntil([&] { return r->IsDone(); }));
    EXPECT_FALSE(follow->IsError()) << follow->Error();
    EXPECT_EQ(follow->Text(), "IMAGE");
    EXPECT_TRUE(ftp->IsError());
    EXPECT_TRUE(file->IsError());
    EXPECT_TRUE(file->Data().empty());
    EXPECT_TRUE(loop->IsError());
    EXPECT_NE(loop->Error().find("Maximum (5) redirects"), std::string::npos) << loop->Error();
}

// Each rule lets through what it does not protect: a package may move to another https server
// (a CDN) but never from https to http; a request with the application key keeps its origin.
TEST(TransferLimitsTest, EachRedirectRuleRefusesWhatItProtects) {
    struct Case {
        const char* from;
        const char* to;
        RedirectRule rule;
        const char* refusal;  // a part of the refusal; "" when the redirect is allowed
    };
    const char* kDowngrade = "refused: a download over https is never continued over http (a downgrade)";
    const char* kKey = "refused: a request that carries the application key is redirected only to its own";
    const Case cases[] = {
        {"https://media.example/blobs/c/p.zip?se=1&sig=ab", "http://media.example/blobs/c/p.zip?se=1&sig=ab",
         RedirectRule::KeepHttps, kDowngrade},
        {"https://media.example/blobs/c/p.zip", "http://cdn.example:8080/p.zip?sig=ab", RedirectRule::KeepHttps, kDowngrade},
        {"HTTPS://media.example/p.zip", "HTTP://cdn.example/p.zip", RedirectRule::KeepHttps, kDowngrade},
        {"https://media.example/p.zip", "//cdn.example/p.zip", RedirectRule::KeepHttps, ""},
        {"https://media.example/p.zip", "https://cdn.example/p.zip", RedirectRule::KeepHttps, ""},
        {"https://media.example/p.zip", "/other/p.zip", RedirectRule::KeepHttps, ""},
        {"http://media.example/p.zip", "https://cdn.example/p.zip", RedirectRule::KeepHttps, ""},
        {"http://media.example/p.zip", "http://cdn.example/p.zip", RedirectRule::KeepHttps, ""},
        {"https://media.example/t.jpg", "http://cdn.example/t.jpg", RedirectRule::AnyOrigin, ""},
        {"https://api.example/api/channels", "https://api.example/api/v2", RedirectRule::SameOrigin, ""},
        {"https://api.example/api/channels", "http://api.example/api/channels", RedirectRule::SameOrigin, kKey},
        {"https://api.example/api/channels", "https://other.example/api/channels", RedirectRule::SameOrigin, kKey},
        {"https://api.example/api/channels", "https://api.example:8443/api/channels", RedirectRule::SameOrigin, kKey},
    };
    for (const auto& c : cases) {
        const std::string refusal = RedirectRefusal(c.from, c.to, c.rule);
        if (*c.refusal == 0) {
            EXPECT_EQ(refusal, "") << c.from << " -> " << c.to;
        } else {
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.from << " -> " << c.to << ": " << refusal;
            EXPECT_EQ(refusal.find("sig="), std::string::npos) << refusal;
        }
    }
    EXPECT_EQ(RedirectRefusal("https://media.example/p.zip", "http://cdn.example:8080/p.zip?sig=ab", RedirectRule::KeepHttps),
              "redirect to http://cdn.example:8080/p.zip refused: a download over https is never continued over http "
              "(a downgrade)");
}

// A package download keeps to the rule: a redirect to another http server still works (the
// first hop is http), as with every plain download.
TEST(TransferLimitsTest, PackageDownloadsFollowRedirectsThatKeepTheirScheme) {
    FixedReplyServer server;
    FixedReplyServer cdn;
    cdn.SetReply(200, "PACKAGE");
    server.SetReplyFor("/blobs/c/p.zip?se=1&sig=ab", Redirect(cdn.BaseUrl() + "cdn/p.zip"));
    test::TempDir dir;
    auto request = WebRequest::GetToFile(server.BaseUrl() + "blobs/c/p.zip?se=1&sig=ab", (dir.Path() / "p.zip").string());
    request->SetRedirectRule(RedirectRule::KeepHttps);
    request->Send();
    ASSERT_TRUE(test::WaitUntil([&] { return request->IsDone(); }));
    EXPECT_FALSE(request->IsError()) << request->Error();
    std::ifstream in(dir.Path() / "p.zip", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "PACKAGE");
}

class FileUrlTest : public ::testing::Test {
protected:
    std::string Url(const std::string& name) { return "file://" + (dir.Path() / name).string(); }
    test::TempDir dir;
};

TEST_F(FileUrlTest, ReadsTheBytesWithProgressOnAWorker) {
    std::string music(300 * 1024 + 5, '\0');
    for (std::size_t i = 0; i < music.size(); ++i) music[i] = static_cast<char>(i * 7);
    dir.Write("music dir/song.ogg", music);
    const std::string escaped = "file://" + (dir.Path() / "music%20dir/song.ogg").string();
    for (const std::string& url : {escaped, "file://localhost" + (dir.Path() / "music dir/song.ogg").string()}) {
        SCOPED_TRACE(url);
        auto request = WebRequest::Get(url);
        request->Send();
        ASSERT_TRUE(test::WaitUntil([&] { return request->IsDone(); }));
        EXPECT_FALSE(request->IsError()) << request->Error();
        EXPECT_EQ(request->ResponseCode(), 200);
        EXPECT_EQ(request->Progress(), 1.0f);
        EXPECT_EQ(request->ReceivedBytes(), music.size());
        EXPECT_EQ(request->Text(), music);
    }
    // Streaming to a file copies it.
    auto copy = WebRequest::GetToFile(escaped, (dir.Path() / "copy.ogg").string());
    copy->Send();
    ASSERT_TRUE(test::WaitUntil([&] { return copy->IsDone(); }));
    EXPECT_FALSE(copy->IsError()) << copy->Error();
    std::ifstream in(dir.Path() / "copy.ogg", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), music);
}

TEST_F(FileUrlTest, FailuresAreErrorsWithTheirReason) {
    dir.Write("big.bin", std::string(2048, 'x'));
    struct Case {
        std::string url;
        std::uint64_t maxBytes;
        std::string error;  // a part of the error text
    };
    const std::vector<Case> cases = {
        {Url("missing.ogg"), 0, "cannot open " + (dir.Path() / "missing.ogg").string()},
        {Url(""), 0, "not a file"},
        {Url("big.bin"), 1024, "the reply is larger than 1024 bytes"},
        {"file://otherhost/etc/hostname", 0, "names a file on this machine"},
        {"file://" + (dir.Path() / "big%00.bin").string(), 0, "bad escape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto request = WebRequest::Get(c.url, c.maxBytes);
        request->Send();
        ASSERT_TRUE(test::WaitUntil([&] { return request->IsDone(); }));
        EXPECT_TRUE(request->IsError());
        EXPECT_NE(request->Error().find(c.error), std::string::npos) << request->Error();
        EXPECT_TRUE(request->Data().empty());
        EXPECT_EQ(request->Progress(), 0.0f);
    }
}

}  // namespace
}  // namespace vr360
