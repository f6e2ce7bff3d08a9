// nginx in front of vr360-server serving the browser build over HTTPS, with the configuration
// that `vr360-server nginx-config DIR --tls-cert FILE --tls-key FILE --web-app WEBDIR` writes,
// Debian's nginx started by the test on loopback and a certificate made for the test by the
// openssl command (checked by httplib's TLS client): the page and its files with the isolation
// headers and their types, FILE.gz for a client that takes gzip, revalidation, the page's
// settings from the replica (its catalogue on https at nginx's address), the API and the
// catalogue's files through the same origin.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "NginxProcess.h"
#include "support/RunProcess.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

// The thumbnail is a path relative to the catalogue's folder; the API test expects it back as an
// absolute URL under /files/ at nginx's address.
constexpr const char* kCatalogue = R"({"channels":[{"channel_id":"1","title":"One","thumbnail_url":"thumbs/one.jpg",
  "contents":[]}]})";

// Each test gets its own folders, certificate, replica and nginx, since all of them are fixture
// members. Get() can be used only after SetUp has settled mPort and mCert.
class NginxWebAppTest : public ::testing::Test {
protected:
    // The order matters: the certificate and the replica come first, because the configuration
    // names the certificate files and the replica's port, which is known only once it runs. A
    // failed ASSERT or a skip here keeps the test body from running.
    void SetUp() override {
        mDir.Write("site/catalogue.json", kCatalogue);
        mDir.Write("site/thumbs/one.jpg", "JPEG");
        mDir.Write("web/index.html", "<!doctype html><title>vr360</title>");
        // The two forms differ in size, 5000 bytes against the 4 of "GZIP", so a reply's body
        // tells which file was sent.
        mDir.Write("web/vr360.wasm", std::string(5000, '\x02'));
        mDir.Write("web/vr360.wasm.gz", "GZIP");
        mDir.Write("web/vr360.0123abcd.js", "hashed");
        mDir.Write("web/.secret", "s");
        mCert = (mDir.Path() / "cert.pem").string();
        mKey = (mDir.Path() / "key.pem").string();
        // The certificate is self-signed, so the same file serves as the client's CA. The client
        // connects to an address and not a name, hence the IP entry in subjectAltName.
        const auto made = test::RunProcess(
            "/usr/bin/openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", mKey, "-out", mCert, "-days",
                                 "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        const fs::path web = mDir.Path() / "web";
        ASSERT_TRUE(mReplica.Start(mDir.Path() / "site", {"--trusted-proxy", "127.0.0.1", "--web-app", web.string()}))
            << mReplica.Error();
        // Checked only now, so a failure of openssl or of the replica still fails the test on a
        // machine without nginx.
        if (test::NginxProcess::BinaryPath().empty()) GTEST_SKIP() << "nginx is not installed: the nginx tests cannot run";
        std::string lastError;
        // The port is free only at the moment of the probe and may be taken before nginx binds it.
        // Each try picks a new port and writes the configuration again, as the port is part of it.
        for (int attempt = 0; attempt < 5; ++attempt) {
            mPort = test::ClosedPort();
            const auto r = test::RunProcess(
                test::BuildArtifact("server/vr360-server"),
                {"nginx-config", (mDir.Path() / "site").string(), "--api", "127.0.0.1:" + std::to_string(mReplica.Port()),
                 "--listen", "127.0.0.1:" + std::to_string(mPort), "--tls-cert", mCert, "--tls-key", mKey, "--web-app",
                 web.string()},
                20);
            ASSERT_EQ(r.exitCode, 0) << r.output;
            const fs::path config = mPrefix.Path() / "nginx.conf";
            // Whatever the command prints before the configuration's first comment is dropped. The
            // unnamed stream is closed at the end of this statement, so the file is complete
            // before nginx reads it.
            std::ofstream(config) << r.output.substr(r.output.find("# nginx in front"));
            if (mNginx.Start(config, mPrefix.Path() / "run", mPort)) return;
            lastError = mNginx.Error();
        }
        GTEST_SKIP() << "nginx cannot start here, so the nginx tests cannot run: " << lastError;
    }

    // Opens a new TLS connection for each call, so no request depends on an earlier one. A failed
    // handshake or certificate check gives an empty Result, which is why callers assert on it
    // before reading a status.
    httplib::Result Get(const std::string& path, const httplib::Headers& headers = {}) {
        httplib::SSLClient client("127.0.0.1", mPort);
        client.set_ca_cert_path(mCert.c_str());
        client.enable_server_certificate_verification(true);
        // Bodies are compared as sent: "GZIP" is no real gzip stream and could not be unpacked.
        client.set_decompress(false);
        httplib::Headers all = headers;
        // Asks for the plain file unless the caller names an encoding, so that a default of the
        // client library cannot bring in the compressed one.
        if (!all.count("Accept-Encoding")) all.emplace("Accept-Encoding", "identity");
        return client.Get(path.c_str(), all);
    }

    static void ExpectIsolated(const httplib::Response& res, const std::string& what) {
        EXPECT_EQ(res.get_header_value("Cross-Origin-Opener-Policy"), "same-origin") << what;
        EXPECT_EQ(res.get_header_value("Cross-Origin-Embedder-Policy"), "require-corp") << what;
        EXPECT_EQ(res.get_header_value("Cross-Origin-Resource-Policy"), "same-origin") << what;
    }

    // Members are destroyed in reverse order: nginx goes first, then the replica, and the folders
    // they use last.
    test::TempDir mDir;
    test::TempDir mPrefix;
    test::ServerProcess mReplica;
    test::NginxProcess mNginx;
    std::string mCert;
    std::string mKey;
    int mPort = 0;
};

TEST_F(NginxWebAppTest, TheAppIsServedOverHttpsWithTheServersHeaders) {
    auto page = Get("/");
    ASSERT_TRUE(page) << httplib::to_string(page.error());
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "<!doctype html><title>vr360</title>");
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-cache");
    ExpectIsolated(*page, "/");
    // The isolation headers are checked on the 304 too, as it is a reply without a body that takes
    // another path than a 200.
    auto again = Get("/", {{"If-None-Match", page->get_header_value("ETag")}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
    ExpectIsolated(*again, "304");

    // The type must stay that of the wasm file, with the compression told only by
    // Content-Encoding.
    auto wasm = Get("/vr360.wasm", {{"Accept-Encoding", "gzip, br"}});
    ASSERT_TRUE(wasm);
    EXPECT_EQ(wasm->status, 200);
    EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");
    EXPECT_EQ(wasm->get_header_value("Content-Encoding"), "gzip");
    EXPECT_EQ(wasm->body, "GZIP");
    ExpectIsolated(*wasm, "wasm");
    auto plain = Get("/vr360.wasm");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->body.size(), 5000u);

    auto hashed = Get("/vr360.0123abcd.js");
    ASSERT_TRUE(hashed);
    EXPECT_EQ(hashed->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(hashed->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    ExpectIsolated(*hashed, "hashed");

    // The file exists in the web folder, so the 404 comes from its dotted name and not from its
    // absence.
    auto hidden = Get("/.secret");
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->status, 404);
}

TEST_F(NginxWebAppTest, ThePageFindsItsKeyAndCatalogueThroughTheSameOrigin) {
    auto res = Get("/vr360-config.json");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    ExpectIsolated(*res, "config");
    // get_header_value returns one value even when a header is repeated, so the count is what
    // shows that the proxied reply carries it once.
    EXPECT_EQ(res->get_header_value_count("Cross-Origin-Opener-Policy"), 1u);
    const auto config = nlohmann::json::parse(res->body);
    EXPECT_EQ(config.value("app_key", ""), mReplica.AppKey());
    // mPort is nginx's port; the replica listens on another one without this address, so it has to
    // build the URL from what the proxy passes on.
    EXPECT_EQ(config.value("catalogue_url", ""), "https://127.0.0.1:" + std::to_string(mPort) + "/");
    auto channels = Get("/api/channels", {{"X-MOBILE-APPLICATION", config.value("app_key", "")}});
    ASSERT_TRUE(channels);
    ASSERT_EQ(channels->status, 200);
    const auto list = nlohmann::json::parse(channels->body);
    const std::string thumbnail = list["channels"][0].value("thumbnail_url", "");
    EXPECT_EQ(thumbnail, "https://127.0.0.1:" + std::to_string(mPort) + "/files/thumbs/one.jpg");
    auto file = Get("/files/thumbs/one.jpg");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200);
    EXPECT_EQ(file->body, "JPEG");
    // Catalogue files carry "same-site", unlike the page's own files, which carry "same-origin".
    EXPECT_EQ(file->get_header_value("Cross-Origin-Resource-Policy"), "same-site");
}

TEST(NginxConfigTlsTest, HalfACertificateOrAMissingFolderIsRefused) {
    test::TempDir dir;
    dir.Write("catalogue.json", kCatalogue);
    dir.Write("cert.pem", "x");
    const std::string site = dir.Path().string();
    const std::string cert = (dir.Path() / "cert.pem").string();
    // In order: a certificate without its key, a key without its certificate, a web folder that
    // does not exist, and a pair whose certificate file is missing. Each list has at least four
    // entries, which the message below relies on.
    for (const auto& args : {std::vector<std::string>{"nginx-config", site, "--tls-cert", cert},
                             std::vector<std::string>{"nginx-config", site, "--tls-key", cert},
                             std::vector<std::string>{"nginx-config", site, "--web-app", site + "/none"},
                             std::vector<std::string>{"nginx-config", site, "--tls-cert", site + "/none.pem",
                                                      "--tls-key", cert}}) {
        const auto r = test::RunProcess(test::BuildArtifact("server/vr360-server"), args, 20);
        EXPECT_NE(r.exitCode, 0) << args[2] << " " << args[3];
        // A refusal must not print even part of a configuration, which someone could redirect into
        // a file and use.
        EXPECT_EQ(r.output.find("server {"), std::string::npos) << r.output;
    }
}

}  // namespace
}  // namespace vr360
