// The server's own socket path: its listening socket and accept loop (backlog, TCP_NODELAY),
// file bodies sent with sendfile, the floor rate that cuts a reader too slow to be served and
// the write time-out that ends a reply at a reader's first stall,
// checked on an embedded server whose sockets this process can inspect, and through real HTTP
// clients on loopback for bodies that must arrive intact.

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/CatalogueServer.h"
#include "server/SocketServer.h"
#include "support/ServerProcess.h"
#include "support/SlowReader.h"

namespace vr360 {
namespace {

// Longer than one sendfile slice of the server (8 MiB), so that a body takes several.
constexpr std::size_t kBigBytes = (8u << 20) * 2 + 12345;

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4099) & 0xFF);
    return bytes;
}

class SocketPathTest : public ::testing::Test {
protected:
    void SetUp() override { Start({}); }

    void Start(const std::function<void(server::CatalogueServerOptions&)>& tune) {
        mServer.reset();
        mBig = Pattern(kBigBytes);
        mDir.Write("catalogue.json", R"({"channels":[{"channel_id":"1","title":"T","contents":[
            {"content_id":"1","channel_id":"1","title":"Big","streaming_url":"media/big.bin",
             "thumbnail_url":"media/small.txt"}]}]})");
        mDir.Write("media/big.bin", mBig);
        mDir.Write("media/small.txt", "SMALL");
        server::CatalogueServerOptions options;
        options.Directory = mDir.Path().string();
        options.AppKey = "socket-path-test-key";
        if (tune) tune(options);
        mServer.emplace(options);
        ASSERT_TRUE(mServer->Start()) << mServer->Error();
    }

    // This process's sockets whose local port is the server's: the listening socket
    // (listening = true) or the server's side of its connections.
    std::vector<int> ServerSockets(bool listening) const {
        std::vector<int> found;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            const int fd = std::stoi(entry.path().filename().string());
            sockaddr_storage address{};
            socklen_t length = sizeof address;
            if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) continue;
            if (address.ss_family != AF_INET) continue;
            if (ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port) != mServer->Port()) continue;
            int accepting = 0;
            socklen_t size = sizeof accepting;
            if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &size) != 0) continue;
            if ((accepting != 0) == listening) found.push_back(fd);
        }
        return found;
    }

    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", mServer->Port());
        client.set_keep_alive(true);
        return client;
    }

    test::ScratchDir mDir;
    std::string mBig;
    std::optional<server::CatalogueServer> mServer;
};

TEST_F(SocketPathTest, ListensWithALargeBacklog) {
    const std::vector<int> listening = ServerSockets(true);
    ASSERT_EQ(listening.size(), 1u);
    // For a listening socket Linux reports its accept queue's limit in tcpi_sacked.
    tcp_info info{};
    socklen_t size = sizeof info;
    ASSERT_EQ(::getsockopt(listening[0], IPPROTO_TCP, TCP_INFO, &info, &size), 0);
    EXPECT_GE(info.tcpi_sacked, 128u);
}

TEST_F(SocketPathTest, ConnectionsSendWithoutNagleDelay) {
    httplib::Client client = Client();
    auto res = client.Get("/files/media/small.txt");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "SMALL");
    std::vector<int> connections;
    ASSERT_TRUE(test::WaitUntil([&] { return !(connections = ServerSockets(false)).empty(); }));
    for (int fd : connections) {
        int noDelay = 0;
        socklen_t size = sizeof noDelay;
        ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
        EXPECT_NE(noDelay, 0) << "server connection socket " << fd;
    }
}

TEST_F(SocketPathTest, FileBodiesArriveIntactAndTheConnectionGoesOn) {
    httplib::Client client = Client();
    struct Case {
        std::string range;  // empty: the whole file
        std::size_t first, length;
        int status;
    };
    const std::size_t slice = 8u << 20;
    const std::vector<Case> cases = {
        {"", 0, kBigBytes, 200},
        {"bytes=" + std::to_string(slice - 10) + "-" + std::to_string(slice + 9), slice - 10, 20, 206},  // across a slice
        {"bytes=-100", kBigBytes - 100, 100, 206},
        {"bytes=5-", 5, kBigBytes - 5, 206},
    };
    for (const Case& c : cases) {
        httplib::Headers headers;
        if (!c.range.empty()) headers.emplace("Range", c.range);
        auto res = client.Get("/files/media/big.bin", headers);
        ASSERT_TRUE(res) << c.range;
        EXPECT_EQ(res->status, c.status) << c.range;
        ASSERT_EQ(res->body.size(), c.length) << c.range;
        EXPECT_TRUE(res->body == mBig.substr(c.first, c.length)) << c.range;
        // The next reply on the same connection starts where this body ended.
        auto api = client.Get("/api/channels", {{"X-MOBILE-APPLICATION", "socket-path-test-key"}});
        ASSERT_TRUE(api) << c.range;
        EXPECT_EQ(api->status, 200);
        EXPECT_NE(api->body.find("\"status\":\"OK\""), std::string::npos) << api->body;
    }
    // Two ranges: one range per request is served, so this is the whole file, sent from the file.
    auto res = client.Get("/files/media/big.bin", {{"Range", "bytes=0-3,10000000-10000003"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_TRUE(res->body == mBig);
    auto head = client.Head("/files/media/big.bin");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(kBigBytes));
    EXPECT_TRUE(head->body.empty());
}

TEST_F(SocketPathTest, AClientLeavingMidBodyHarmsNoOne) {
    {
        // A raw client asks for the big file, reads a little and hangs up.
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(mServer->Port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const std::string request = "GET /files/media/big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        ASSERT_EQ(::send(s, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
        char buffer[4096];
        ASSERT_GT(::recv(s, buffer, sizeof buffer, 0), 0);
        ::close(s);
    }
    httplib::Client client = Client();
    auto res = client.Get("/files/media/big.bin", {{"Range", "bytes=0-9"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, mBig.substr(0, 10));
    mServer->Stop();  // returns although a reply was abandoned
    EXPECT_FALSE(mServer->IsRunning());
}

using test::SlowReader;

TEST_F(SocketPathTest, ReadersSlowerThanTheFloorRateHoldNoWorker) {
    Start([](server::CatalogueServerOptions& options) {
        options.ReplyGraceMs = 1000;
        options.MinSendBytesPerSecond = 64 * 1024;
    });
    // More slow readers than the server has workers (httplib's pool: one a core, at least 8),
    // each reading 10 kB a second, fast enough that no single write waits out its time-out.
    const unsigned cores = std::thread::hardware_concurrency();
    const std::size_t workers = std::max(8u, cores > 0 ? cores - 1 : 0u);
    std::vector<std::unique_ptr<SlowReader>> slow;
    for (std::size_t i = 0; i < workers + 4; ++i) {
        const std::string source = "127.0.0." + std::to_string(2 + i / 32);  // under the per-address cap
        slow.push_back(std::make_unique<SlowReader>(source, mServer->Port(), "/files/media/big.bin", 1000,
                                                    std::chrono::milliseconds(100)));
        ASSERT_TRUE(slow.back()->Connected());
    }
    // A reader four times faster than the floor, for longer than the grace: it is served on.
    SlowReader steady("127.0.0.1", mServer->Port(), "/files/media/big.bin", 32 * 1024, std::chrono::milliseconds(125),
                      false);
    ASSERT_TRUE(steady.Connected());
    const auto steadyStart = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // An honest request waits at most for the slow readers' cut, a second after their replies began.
    httplib::Client client("127.0.0.1", mServer->Port());
    client.set_read_timeout(4, 0);
    const auto asked = std::chrono::steady_clock::now();
    auto res = client.Get("/api/channels", {{"X-MOBILE-APPLICATION", "socket-path-test-key"}});
    ASSERT_TRUE(res) << "the honest request was not answered";
    EXPECT_EQ(res->status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(2500));

    EXPECT_TRUE(test::WaitUntil([&] {
        return std::all_of(slow.begin(), slow.end(), [](const auto& r) { return r->Closed(); });
    }, std::chrono::seconds(5))) << "every slow reader is cut (reset)";
    for (const auto& reader : slow) EXPECT_LT(reader->Received(), kBigBytes);
    // Past two windows of the floor, it is still being served.
    std::this_thread::sleep_until(steadyStart + std::chrono::milliseconds(2500));
    EXPECT_FALSE(steady.Closed()) << "cut after " << steady.Received() << " bytes";
    EXPECT_GT(steady.Received(), 300u * 1024);
}

// A reader that stalls mid-body past the write time-out is cut at that stall: the reply ends
// there, short, although the reader comes back before a second time-out would have passed (the
// next sendfile slice would hold the worker for another time-out, then send the rest).
TEST(SocketServerStallTest, AReaderThatStallsPastTheWriteTimeOutIsCutAtItsFirstStall) {
    constexpr auto kWriteTimeout = std::chrono::milliseconds(500);
    test::ScratchDir dir;
    const std::string body = Pattern(kBigBytes);
    dir.Write("big.bin", body);
    const int file = ::open((dir.Path() / "big.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    server::SocketServer http;
    http.set_write_timeout(0, std::chrono::microseconds(kWriteTimeout).count());
    server::HeadLimits limits;
    limits.MinSendBytesPerSecond = 0;  // the time-out alone
    http.SetHeadLimits(limits);
    http.Get("/big", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     return server::SocketServer::SendFile(file, offset, length, sink);
                                 });
    });
    std::string error;
    const int port = http.Bind("127.0.0.1", 0, error);
    ASSERT_GT(port, 0) << error;
    std::thread serving([&http] { http.Serve(); });

    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int window = 4096;  // before connecting, so that the window stays small
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string request = "GET /big HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(::send(s, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    // Nothing read for most of two time-outs: the server's writes stall once the buffers fill.
    std::this_thread::sleep_for(kWriteTimeout * 9 / 5);
    std::string received;
    std::vector<char> buffer(1 << 16);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{s, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        const ssize_t n = ::recv(s, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        received.append(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(s);
    http.Stop();
    serving.join();
    ::close(file);

    const std::size_t head = received.find("\r\n\r\n");
    ASSERT_NE(head, std::string::npos) << "no reply head";
    const std::string got = received.substr(head + 4);
    EXPECT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), body.size()) << "the reply went on after the reader stalled past the write time-out";
    EXPECT_TRUE(got == body.substr(0, got.size())) << "what arrived is not the file's beginning";
}

}  // namespace
}  // namespace vr360
