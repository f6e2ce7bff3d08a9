// The serve options a replica behind a proxy needs: the token secret from a file, and the
// client address a trusted proxy names counting for the per-address connection cap.

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "support/LoopbackSocket.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

constexpr const char* kCatalogue = R"({"channels":[{"channel_id":"1","title":"One","contents":[
  {"content_id":"p","title":"P","download_url":"p.bin","container":"box"}]}]})";
constexpr const char* kSecret = "replica-secret-7c1d9e";

// `count` keep-alive connections from `source`, each sending one whole request (with the
// X-Forwarded-For `forwarded` when not empty) before any reply is read; the connections stay
// open until the object goes. Returns how many replies had each status.
class Connections {
public:
    Connections(int port, int count, const std::string& source, const std::string& forwarded, const std::string& key) {
        for (int i = 0; i < count; ++i) {
            const int s = test::ConnectLoopback(source, port);
            if (s < 0) continue;
            const std::string request = "GET /api/channels HTTP/1.1\r\nHost: h\r\nX-MOBILE-APPLICATION: " + key + "\r\n" +
                                        (forwarded.empty() ? "" : "X-Forwarded-For: " + forwarded + "\r\n") + "\r\n";
            (void)::send(s, request.data(), request.size(), MSG_NOSIGNAL);
            mSockets.push_back(s);
        }
        for (int s : mSockets) ++Statuses[test::ReadStatus(s)];
    }
    ~Connections() {
        for (int s : mSockets) ::close(s);
    }
    std::map<int, int> Statuses;

private:
    std::vector<int> mSockets;
};

TEST(ForwardedClientCapTest, AClientNamedByATrustedProxyIsCappedAndTheProxyIsNot) {
    test::ScratchDir dir;
    dir.Write("catalogue.json", kCatalogue);
    test::ServerProcess server;
    ASSERT_TRUE(server.Start(dir.Path(), {"--trusted-proxy", "127.0.0.1"})) << server.Error();
    const std::string key = server.AppKey();
    {
        // One client through the proxy: 64 connections at most.
        Connections forwarded(server.Port(), 70, "127.0.0.1", "203.0.113.9, 198.51.100.7", key);
        EXPECT_EQ(forwarded.Statuses[200], 64);
        EXPECT_EQ(forwarded.Statuses[503], 6);
        // The proxy's own requests, and another of its clients, are not held back by that client.
        Connections own(server.Port(), 70, "127.0.0.1", "", key);
        EXPECT_EQ(own.Statuses[200], 70);
        Connections other(server.Port(), 1, "127.0.0.1", "198.51.100.8", key);
        EXPECT_EQ(other.Statuses[200], 1);
    }
    // From a peer that is no trusted proxy the header names nobody: its own address is capped.
    std::vector<std::unique_ptr<Connections>> untrusted;
    int ok = 0;
    int refused = 0;
    for (int i = 0; i < 70; ++i) {
        untrusted.push_back(std::make_unique<Connections>(server.Port(), 1, "127.0.0.2",
                                                          "198.51.100." + std::to_string(i), key));
        ok += untrusted.back()->Statuses[200];
        refused += untrusted.back()->Statuses[503];
    }
    EXPECT_EQ(ok, 64);
    EXPECT_EQ(refused, 6);
}

TEST(TokenSecretFileTest, ReplicasOnOneSecretFileTakeEachOthersTokens) {
    test::ScratchDir dir;
    dir.Write("catalogue.json", kCatalogue);
    dir.Write("p.bin", "package");
    dir.Write("secret", std::string(kSecret) + "\n");
    ::chmod((dir.Path() / "secret").c_str(), 0640);
    const std::vector<std::string> args = {"--token-secret-file", (dir.Path() / "secret").string()};
    test::ServerProcess a;
    test::ServerProcess b;
    ASSERT_TRUE(a.Start(dir.Path(), args)) << a.Error();
    ASSERT_TRUE(b.Start(dir.Path(), args)) << b.Error();
    httplib::Client issuer("127.0.0.1", a.Port());
    auto res = issuer.Get("/api/blobsas?cn=box&am=60000", {{"X-MOBILE-APPLICATION", a.AppKey()}});
    ASSERT_TRUE(res);
    const std::string token = nlohmann::json::parse(res->body).value("token", "");
    httplib::Client checker("127.0.0.1", b.Port());
    res = checker.Get("/blobs/box/p.bin?" + token);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "package");
    // Without the same secret the token is worthless.
    test::ServerProcess stranger;
    ASSERT_TRUE(stranger.Start(dir.Path()));
    httplib::Client third("127.0.0.1", stranger.Port());
    res = third.Get("/blobs/box/p.bin?" + token);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
    // A file others may read is named in a warning; the secret itself appears nowhere.
    EXPECT_TRUE(a.WaitForLog("other users can read the token secret file"));
    EXPECT_EQ(a.StderrText().find(kSecret), std::string::npos);
}

TEST(TokenSecretFileTest, AFileThatGivesNoSecretStopsTheStart) {
    test::ScratchDir dir;
    dir.Write("catalogue.json", kCatalogue);
    dir.Write("empty", "\n");
    dir.Write("secret", kSecret);
    ASSERT_EQ(::mkfifo((dir.Path() / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
    };
    const std::string d = dir.Path().string();
    const std::vector<Case> cases = {
        {"empty", {"serve", d, "--app-key", "k", "--token-secret-file", d + "/empty"}, 1},
        {"missing", {"serve", d, "--app-key", "k", "--token-secret-file", d + "/missing"}, 1},
        {"a FIFO", {"serve", d, "--app-key", "k", "--token-secret-file", d + "/fifo"}, 1},
        {"a directory", {"serve", d, "--app-key", "k", "--token-secret-file", d}, 1},
        {"both forms", {"serve", d, "--app-key", "k", "--token-secret", "x", "--token-secret-file", d + "/secret"}, 2},
        {"a proxy that is no address", {"serve", d, "--app-key", "k", "--trusted-proxy", "proxy.example"}, 2},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(test::ServerProcess::RunToExit(c.args, err), c.code) << c.name << ": " << err;
        EXPECT_EQ(err.find(kSecret), std::string::npos) << c.name;
    }
}

}  // namespace
}  // namespace vr360
