// The server under load, on an embedded server with few workers and small send buffers (so
// that replies wait on their readers as over a slow link): readers that never read hold no
// worker and are cut, and logged as cut; a steady slow reader is served to its last byte;
// idle connections give way to new clients at the total cap; and request heads that must end
// the request (a bad request line, a bad or doubled Host) are refused whole.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "engine/Log.h"
#include "server/CatalogueServer.h"
#include "support/LoopbackSocket.h"
#include "support/ServerProcess.h"
#include "support/SlowReader.h"

namespace vr360 {
namespace {

constexpr const char* kKey = "server-load-test-key";
constexpr std::size_t kTwoMegabytes = 2000000;

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4099) & 0xFF);
    return bytes;
}

// Everything the server sends on `s` until it closes (or `limit` passes).
std::string ReadToClose(int s, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::string text;
    char chunk[4096];
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{s, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::recv(s, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
}

// True when the server has closed `s`, reading nothing.
bool ClosedByServer(int s) {
    pollfd p{s, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

class ServerLoadTest : public ::testing::Test {
protected:

    void Start(const std::function<void(server::CatalogueServerOptions&)>& tune) {
        mTwo = Pattern(kTwoMegabytes);
        mDir.Write("catalogue.json", R"({"channels":[{"channel_id":"1","title":"T","contents":[
            {"content_id":"1","channel_id":"1","title":"Big","streaming_url":"media/big.bin",
             "thumbnail_url":"media/small.txt"},
            {"content_id":"2","channel_id":"1","title":"Two","streaming_url":"media/two.bin"}]}]})");
        mDir.Write("media/big.bin", Pattern(8u << 20));
        mDir.Write("media/two.bin", mTwo);
        mDir.Write("media/small.txt", "SMALL");
        server::CatalogueServerOptions options;
        options.Directory = mDir.Path().string();
        options.AppKey = kKey;
        if (tune) tune(options);
        mServer.emplace(options);
        ASSERT_TRUE(mServer->Start()) << mServer->Error();
    }

    test::ScratchDir mDir;
    std::string mTwo;
    std::optional<server::CatalogueServer> mServer;
};

TEST_F(ServerLoadTest, ReadersThatNeverReadHoldNoWorkerAndAreCutAsCut) {
    Start([](server::CatalogueServerOptions& options) {
        options.Workers = 2;
        options.SendBufferBytes = 16 * 1024;
    });
    // Many more stalled readers than workers: were each to keep a worker for the write
    // time-out (5 s), the honest request would wait a minute.
    std::vector<std::unique_ptr<test::SlowReader>> stalled;
    for (int i = 0; i < 24; ++i) {
        stalled.push_back(std::make_unique<test::SlowReader>("127.0.0.2", mServer->Port(), "/files/media/big.bin", 0,
                                                             std::chrono::milliseconds(50)));
        ASSERT_TRUE(stalled.back()->Connected());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // their requests arrive first
    httplib::Client client("127.0.0.1", mServer->Port());
    client.set_read_timeout(10, 0);
    auto res = client.Get("/api/channels", {{"X-MOBILE-APPLICATION", kKey}});
    ASSERT_TRUE(res) << "the honest request was not answered beside the stalled readers";
    EXPECT_EQ(res->status, 200);

    // Each is cut at its stall (reset), and its reply is logged as cut, not as sent.
    EXPECT_TRUE(test::WaitUntil([&] {
        return std::all_of(stalled.begin(), stalled.end(), [](const auto& r) { return r->Closed(); });
    }, std::chrono::seconds(30)));
    EXPECT_TRUE(test::WaitUntil([] { return Log::Contains("GET /files/media/big.bin 200 cut after "); }));
    EXPECT_TRUE(Log::Contains(" of 8388608 bytes "));
    EXPECT_TRUE(Log::Contains("(the reader stalled)"));
    EXPECT_FALSE(Log::Contains("GET /files/media/big.bin 200 8388608 bytes"));
}

// A 2 MB file read at 100 kB/s takes about 20 s, four times the write time-out: the reader
// makes progress all along, so it is served to its last byte and logged as served.
TEST_F(ServerLoadTest, ASteadySlowReaderIsServedToTheEnd) {
    Start([](server::CatalogueServerOptions& options) { options.SendBufferBytes = 32 * 1024; });
    test::SlowReader reader("127.0.0.1", mServer->Port(), "/files/media/two.bin", 10000, std::chrono::milliseconds(100));
    ASSERT_TRUE(reader.Connected());
    // The keep-alive wait after the reply ends the connection.
    ASSERT_TRUE(test::WaitUntil([&] { return reader.Closed(); }, std::chrono::seconds(120)))
        << "after " << reader.Received() << " bytes";
    const std::string text = reader.Text();
    const std::size_t head = text.find("\r\n\r\n");
    ASSERT_NE(head, std::string::npos);
    EXPECT_NE(text.find("Content-Length: 2000000"), std::string::npos);
    const std::string body = text.substr(head + 4);
    ASSERT_EQ(body.size(), kTwoMegabytes);
    EXPECT_TRUE(body == mTwo) << "the body is not the file";
    EXPECT_TRUE(Log::Contains("GET /files/media/two.bin 200 2000000 bytes "));
    EXPECT_FALSE(Log::Contains("cut after"));
}

TEST_F(ServerLoadTest, IdleConnectionsGiveWayToNewClientsAtTheTotalCap) {
    Start([](server::CatalogueServerOptions& options) {
        options.MaxConnections = 40;
        options.HeadTimeoutSeconds = 60;
    });
    // The oldest five have begun a head: they are busy, not idle, and stay.
    std::vector<int> begun;
    for (int i = 0; i < 5; ++i) {
        begun.push_back(test::ConnectLoopback("127.0.0.2", mServer->Port()));
        ASSERT_GE(begun.back(), 0);
        const std::string line = "GET /files/media/small.txt HTTP/1.1\r\n";
        ASSERT_EQ(::send(begun.back(), line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The rest of the total: silent connections from many addresses, each under its cap.
    std::vector<int> idle;
    for (int i = 0; i < 35; ++i) {
        idle.push_back(test::ConnectLoopback("127.0.0." + std::to_string(3 + i % 16), mServer->Port()));
        ASSERT_GE(idle.back(), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // New clients that stay connected (kept alive): each needs a place of its own.
    std::vector<int> honest;
    for (int i = 0; i < 10; ++i) {
        const int s = test::ConnectLoopback("127.0.0.1", mServer->Port());
        ASSERT_GE(s, 0);
        honest.push_back(s);
        const std::string request = "GET /files/media/small.txt HTTP/1.1\r\nHost: h\r\n\r\n";
        ASSERT_EQ(::send(s, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        EXPECT_EQ(test::ReadStatus(s), 200) << "honest client " << i;
    }
    int closedIdle = 0;
    for (int s : idle) closedIdle += ClosedByServer(s) ? 1 : 0;
    EXPECT_GE(closedIdle, 10);
    for (int s : begun) EXPECT_FALSE(ClosedByServer(s)) << "a connection with a head begun was closed";
    EXPECT_TRUE(Log::Contains("idle connection(s) to make room for new ones"));
    for (const auto* group : {&idle, &begun, &honest})
        for (int s : *group) ::close(s);
}

TEST_F(ServerLoadTest, HeadsThatCannotBeTrustedAreRefusedWhole) {
    Start({});
    struct Case {
        const char* name;
        std::string head;
        int status;
        std::size_t replies = 1;  // on the connection, the request after it included
    };
    const std::string get = "GET /files/media/small.txt HTTP/1.1\r\n";
    const std::vector<Case> cases = {
        // The line after a bad request line is a header, never a request of its own.
        {"bad request line", "NOT A REQUEST\r\n" + get + "Host: h\r\n\r\n", 400},
        {"request line without a version", "GET /files/media/small.txt\r\n" + get + "\r\n", 400},
        {"two Host headers", get + "Host: a\r\nHost: b\r\n\r\n", 400},
        {"a Host of [...]", get + "Host: [...]\r\n\r\n", 400},
        {"a Host of [1.2.3.4]", get + "Host: [1.2.3.4]:80\r\n\r\n", 400},
        {"an IPv6 Host", get + "Host: [::1]:8080\r\n\r\n", 200, 2},
        {"a name Host", get + "Host: example.com\r\n\r\n", 200, 2},
        {"no Host (HTTP/1.0, which closes)", "GET /files/media/small.txt HTTP/1.0\r\n\r\n", 200},
    };
    for (const Case& c : cases) {
        const int s = test::ConnectLoopback("127.0.0.1", mServer->Port());
        ASSERT_GE(s, 0);
        // Another request after it on the same connection: answered only when the first was.
        const std::string text = c.head + "GET /files/media/small.txt HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n";
        ASSERT_EQ(::send(s, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
        const std::string reply = ReadToClose(s);
        ::close(s);
        EXPECT_EQ(reply.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << c.name << ": " << reply;
        std::size_t replies = 0;
        for (std::size_t at = reply.find("HTTP/1.1 "); at != std::string::npos; at = reply.find("HTTP/1.1 ", at + 1))
            ++replies;
        EXPECT_EQ(replies, c.replies) << c.name << ": " << reply;
    }
}

}  // namespace
}  // namespace vr360
