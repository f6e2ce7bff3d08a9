// vr360-server serve --tls-cert FILE --tls-key FILE: HTTPS on the server's own loop, with a
// certificate made for the test by the openssl command. Checked through httplib's TLS client,
// which verifies the certificate: the API (its URLs are https), a file body larger than the
// socket buffers (read by the loop in records), a range, keep-alive, a plain-HTTP client that
// knocks on the TLS port, and the start-up errors of bad certificate files.

#include <filesystem>
#include <memory>
#include <string>

#include <openssl/ssl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "support/LoopbackSocket.h"
#include "support/RunProcess.h"
#include "support/ServerProcess.h"

namespace vr360 {
namespace {

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4099) & 0xFF);
    return bytes;
}

class TlsServeTest : public ::testing::Test {
protected:
    void SetUp() override {
        mBig = Pattern((6u << 20) + 777);
        mDir.Write("catalogue.json", R"({"channels":[{"channel_id":"1","title":"T","thumbnail_url":"media/small.txt",
            "contents":[{"content_id":"1","channel_id":"1","title":"Big","streaming_url":"media/big.bin"}]}]})");
        mDir.Write("media/big.bin", mBig);
        mDir.Write("media/small.txt", "SMALL");
        mCert = (mDir.Path() / "cert.pem").string();
        mKey = (mDir.Path() / "key.pem").string();
        const auto made = test::RunProcess(
            "/usr/bin/openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", mKey, "-out", mCert, "-days",
                                 "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }

    std::unique_ptr<httplib::SSLClient> Client() const {
        auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", mServer.Port());
        client->set_ca_cert_path(mCert.c_str());
        client->enable_server_certificate_verification(true);
        client->set_keep_alive(true);
        client->set_read_timeout(20, 0);
        return client;
    }

    test::ScratchDir mDir;
    std::string mBig;
    std::string mCert;
    std::string mKey;
    test::ServerProcess mServer;
};

TEST_F(TlsServeTest, ServesTheApiAndFilesOverHttps) {
    ASSERT_TRUE(mServer.Start(mDir.Path(), {"--tls-cert", mCert, "--tls-key", mKey})) << mServer.Error();
    auto client = Client();
    auto channels = client->Get("/api/channels", {{"X-MOBILE-APPLICATION", mServer.AppKey()}});
    ASSERT_TRUE(channels) << httplib::to_string(channels.error());
    EXPECT_EQ(channels->status, 200);
    // Links in the reply are on the scheme the client used.
    EXPECT_NE(channels->body.find("\"https://127.0.0.1:" + std::to_string(mServer.Port()) + "/files/media/small.txt\""),
              std::string::npos)
        << channels->body;
    // On the same connection: a body many times the socket's buffers, then a range of it.
    auto big = client->Get("/files/media/big.bin");
    ASSERT_TRUE(big) << httplib::to_string(big.error());
    EXPECT_EQ(big->status, 200);
    ASSERT_EQ(big->body.size(), mBig.size());
    EXPECT_TRUE(big->body == mBig);
    auto range = client->Get("/files/media/big.bin", {{"Range", "bytes=5000000-5000099"}});
    ASSERT_TRUE(range);
    EXPECT_EQ(range->status, 206);
    EXPECT_EQ(range->body, mBig.substr(5000000, 100));
    EXPECT_TRUE(mServer.WaitForLog("GET /files/media/big.bin 200 " + std::to_string(mBig.size()) + " bytes"));

    // Plain HTTP on the TLS port gets nowhere, and harms no one.
    httplib::Client plain("127.0.0.1", mServer.Port());
    plain.set_read_timeout(5, 0);
    auto refused = plain.Get("/files/media/small.txt");
    EXPECT_FALSE(refused && refused->status == 200);
    auto again = Client();
    auto small = again->Get("/files/media/small.txt");
    ASSERT_TRUE(small) << httplib::to_string(small.error());
    EXPECT_EQ(small->body, "SMALL");
}

// Two requests in one TLS record, the second running past what the server reads at once: the
// rest waits inside the TLS session, where no socket readiness announces it.
TEST_F(TlsServeTest, PipelinedRequestsInOneRecordAreAllAnswered) {
    ASSERT_TRUE(mServer.Start(mDir.Path(), {"--tls-cert", mCert, "--tls-key", mKey})) << mServer.Error();
    const int s = test::ConnectLoopback("127.0.0.1", mServer.Port());
    ASSERT_GE(s, 0);
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL* session = SSL_new(context);
    SSL_set_fd(session, s);
    ASSERT_EQ(SSL_connect(session), 1);
    const std::string first =
        "GET /files/media/small.txt HTTP/1.1\r\nHost: h\r\nX-Pad: " + std::string(3900, 'p') + "\r\n\r\n";
    const std::string second = "GET /files/media/small.txt HTTP/1.1\r\nHost: h\r\nX-Pad: " + std::string(900, 'q') +
                               "\r\nConnection: close\r\n\r\n";
    const std::string both = first + second;
    ASSERT_EQ(SSL_write(session, both.data(), static_cast<int>(both.size())), static_cast<int>(both.size()));
    std::string reply;
    char chunk[4096];
    int n;
    // The socket's own read time-out (5 s) bounds each read; the server closes after the second.
    while ((n = SSL_read(session, chunk, sizeof chunk)) > 0) reply.append(chunk, static_cast<std::size_t>(n));
    SSL_free(session);
    SSL_CTX_free(context);
    ::close(s);
    std::size_t answered = 0;
    for (std::size_t at = reply.find("HTTP/1.1 200"); at != std::string::npos; at = reply.find("HTTP/1.1 200", at + 1))
        ++answered;
    EXPECT_EQ(answered, 2u) << reply;
}

TEST_F(TlsServeTest, BadCertificateFilesStopTheStartWithTheReason) {
    const std::string other = (mDir.Path() / "other-key.pem").string();
    ASSERT_EQ(test::RunProcess("/usr/bin/openssl", {"genrsa", "-out", other, "2048"}).exitCode, 0);
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{"--tls-cert", (mDir.Path() / "missing.pem").string(), "--tls-key", mKey}, "cannot read the certificate"},
        {{"--tls-cert", mCert, "--tls-key", (mDir.Path() / "media/small.txt").string()}, "cannot read the private key"},
        {{"--tls-cert", mCert, "--tls-key", other}, "does not belong to the certificate"},
        {{"--tls-cert", mCert}, "needs both a certificate and its private key"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"serve", mDir.Path().string(), "--port", "0", "--app-key", "k"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string stderrText;
        EXPECT_EQ(test::ServerProcess::RunToExit(args, stderrText), 1) << c.says;
        EXPECT_NE(stderrText.find(c.says), std::string::npos) << stderrText;
    }
}

}  // namespace
}  // namespace vr360
