// vr360-server serve --web-app WEBDIR as a real process on loopback: the page at "/" with the
// isolation headers, the media types, precompressed files for clients that take them, ETags
// and revalidation, the page's settings (its key and its catalogue at the origin it used), the
// catalogue's files embeddable by the isolated page, and a missing folder stopping the start.

#include <string>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "support/ServerProcess.h"

namespace vr360 {
namespace {

using test::ServerProcess;

// One server process on loopback answers every WebAppServeTest case: the suite's set-up writes a
// catalogue folder and a web folder side by side, starts the server on both, and each Get opens a
// fresh client to it. The files on disk are shared state, so the test that reads the first
// index.html has to run before the one that replaces it. The last two tests start processes of
// their own, since they need other arguments: a web folder that is missing, or none named.
constexpr const char* kCatalogue = R"({"channels":[{"channel_id":"1","title":"One","thumbnail_url":"thumbs/one.jpg",
  "contents":[{"content_id":"p","title":"P","download_url":"p.bin","container":"box"}]}]})";

class WebAppServeTest : public ::testing::Test {
protected:
    // Runs once, before the first test. A failed start is only stored in setupError here; SetUp
    // then fails each test with that reason, before it sends a request to a server that is not
    // there.
    static void SetUpTestSuite() {
        dir = new test::ScratchDir();
        dir->Write("site/catalogue.json", kCatalogue);
        dir->Write("site/thumbs/one.jpg", "JPEG");
        dir->Write("web/index.html", "<!doctype html><title>vr360</title>");
        // The three wasm files hold different bytes, so a reply's body shows which one was sent.
        // The .br and .gz contents are plain words, not real compressed streams.
        dir->Write("web/vr360.wasm", std::string(4096, '\x01'));
        dir->Write("web/vr360.wasm.br", "BROTLI");
        dir->Write("web/vr360.wasm.gz", "GZIP");
        dir->Write("web/sw.js", "self.x = 1;");
        dir->Write("web/manifest.webmanifest", "{}");
        // Really present in the folder, so the 404 for "/.env" shows a refusal and not merely a
        // missing file.
        dir->Write("web/.env", "KEY=1");
        server = new ServerProcess();
        if (!server->Start(dir->Path() / "site", {"--web-app", (dir->Path() / "web").string()}))
            setupError = "the server did not start: " + server->Error();
    }
    // The server goes first, because it serves out of the folder that dir holds.
    static void TearDownTestSuite() {
        delete server;
        delete dir;
    }
    void SetUp() override { ASSERT_TRUE(setupError.empty()) << setupError; }

    // A client that neither asks for nor undoes a coding of its own.
    static httplib::Result Get(const std::string& path, const httplib::Headers& headers = {}) {
        httplib::Client client("127.0.0.1", server->Port());
        // Without this httplib could try to unpack a body marked br or gzip, and "BROTLI" is not a
        // valid stream.
        client.set_decompress(false);
        httplib::Headers all = headers;
        // Headers is a multimap, so emplace without this check would add a second Accept-Encoding
        // beside the caller's. Naming "identity" also keeps httplib from filling in a list of its
        // own.
        if (!all.count("Accept-Encoding")) all.emplace("Accept-Encoding", "identity");
        return client.Get(path.c_str(), all);
    }

    // The opener and embedder policies together are what make a browser treat the page as
    // cross-origin isolated, which shared memory for wasm threads depends on. `what` names the
    // request in a failure message.
    static void ExpectIsolated(const httplib::Response& res, const std::string& what) {
        EXPECT_EQ(res.get_header_value("Cross-Origin-Opener-Policy"), "same-origin") << what;
        EXPECT_EQ(res.get_header_value("Cross-Origin-Embedder-Policy"), "require-corp") << what;
        EXPECT_EQ(res.get_header_value("Cross-Origin-Resource-Policy"), "same-origin") << what;
    }

    static inline test::ScratchDir* dir = nullptr;
    static inline ServerProcess* server = nullptr;
    static inline std::string setupError;
};

TEST_F(WebAppServeTest, ThePageAndItsFilesAreServedIsolatedWithTheirTypes) {
    struct Case {
        const char* path;
        const char* type;
    };
    // The second case has a query, which must not take part in finding the file: it gets the same
    // type as "/".
    for (const Case& c : {Case{"/", "text/html; charset=utf-8"}, Case{"/?script=journey.txt", "text/html; charset=utf-8"},
                          Case{"/vr360.wasm", "application/wasm"}, Case{"/sw.js", "text/javascript; charset=utf-8"},
                          Case{"/manifest.webmanifest", "application/manifest+json"}}) {
        auto res = Get(c.path);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, 200) << c.path;
        EXPECT_EQ(res->get_header_value("Content-Type"), c.type) << c.path;
        EXPECT_EQ(res->get_header_value("Cache-Control"), "no-cache") << c.path;
        EXPECT_FALSE(res->get_header_value("ETag").empty()) << c.path;
        ExpectIsolated(*res, c.path);
    }
    auto page = Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, "<!doctype html><title>vr360</title>");
    // A text body goes out as it is, not compressed again by the server on its own.
    auto asked = Get("/", {{"Accept-Encoding", "gzip, br"}});
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->body, page->body);
    EXPECT_FALSE(asked->has_header("Content-Encoding"));
    // A hidden file, an absent one (which must not fall back to the index page), and a climb out
    // of the web folder to a catalogue that does exist there.
    for (const char* path : {"/.env", "/missing.js", "/../site/catalogue.json"}) {
        auto res = Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
    }
}

TEST_F(WebAppServeTest, APrecompressedFileGoesToAClientThatTakesItsCoding) {
    struct Case {
        const char* accept;
        const char* encoding;
        std::string body;
    };
    // With "gzip, deflate, br" the Brotli file wins although gzip is named first; "br;q=0" forbids
    // Brotli, so gzip is next. For "identity" the expected encoding is "", which is what
    // get_header_value returns for an absent header.
    for (const Case& c : {Case{"gzip, deflate, br", "br", "BROTLI"}, Case{"gzip", "gzip", "GZIP"},
                          Case{"br;q=0, gzip", "gzip", "GZIP"}, Case{"identity", "", std::string(4096, '\x01')}}) {
        auto res = Get("/vr360.wasm", {{"Accept-Encoding", c.accept}});
        ASSERT_TRUE(res) << c.accept;
        EXPECT_EQ(res->status, 200) << c.accept;
        EXPECT_EQ(res->get_header_value("Content-Encoding"), c.encoding) << c.accept;
        EXPECT_EQ(res->body, c.body) << c.accept;
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/wasm") << c.accept;
        // Expected on the uncoded reply too: a cache that stored it without Vary could hand one
        // coding's copy to a client that asked for another.
        EXPECT_EQ(res->get_header_value("Vary"), "Accept-Encoding") << c.accept;
    }
}

TEST_F(WebAppServeTest, ARevalidatedCopyIsNotSentAgainUntilTheBuildChanges) {
    auto first = Get("/vr360.wasm", {{"Accept-Encoding", "br"}});
    ASSERT_TRUE(first);
    const std::string tag = first->get_header_value("ETag");
    auto again = Get("/vr360.wasm", {{"Accept-Encoding", "br"}, {"If-None-Match", tag}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
    EXPECT_TRUE(again->body.empty());
    ExpectIsolated(*again, "304");
    // Another coding is another copy.
    auto other = Get("/vr360.wasm", {{"Accept-Encoding", "gzip"}, {"If-None-Match", tag}});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);

    // A new page in place of the old one: the old tag no longer matches.
    auto page = Get("/");
    ASSERT_TRUE(page);
    // The new text is ten characters longer than the old, so the files differ in size even if
    // their write times are equal. It stays in place for the tests that follow.
    dir->Write("web/index.html", "<!doctype html><title>vr360 new build</title>");
    auto fresh = Get("/", {{"If-None-Match", page->get_header_value("ETag")}});
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->status, 200);
    EXPECT_EQ(fresh->body, "<!doctype html><title>vr360 new build</title>");
}

TEST_F(WebAppServeTest, ThePageGetsItsKeyAndFindsTheCatalogueAtItsOwnOrigin) {
    // The Host differs from the address really connected to, so the catalogue_url below can only
    // match if it was built from this header.
    auto res = Get("/vr360-config.json", {{"Host", "phone.example:8443"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Cache-Control"), "no-cache");
    ExpectIsolated(*res, "config");
    const auto config = nlohmann::json::parse(res->body);
    EXPECT_EQ(config.value("app_key", ""), server->AppKey());
    EXPECT_EQ(config.value("catalogue_url", ""), "http://phone.example:8443/");
    // The key it gives opens the API; the API without it stays closed.
    auto channels = Get("/api/channels", {{"X-MOBILE-APPLICATION", config.value("app_key", "")}});
    ASSERT_TRUE(channels);
    EXPECT_EQ(channels->status, 200);
    auto refused = Get("/api/channels");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
    // The page's key stays out of the log.
    EXPECT_TRUE(server->WaitForLog("GET /vr360-config.json 200"));
    // Searched only after the config request's line has arrived, otherwise the log could look free
    // of the key just because it was not written yet. The text also covers the API call above,
    // which sent the key in a header.
    EXPECT_EQ(server->StderrText().find(server->AppKey()), std::string::npos);
}

TEST_F(WebAppServeTest, TheCataloguesFilesMayBeEmbeddedByTheIsolatedPage) {
    auto res = Get("/files/thumbs/one.jpg");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // Looser than the page's own "same-origin": a page under require-corp may then embed these
    // files from another port of the same host.
    EXPECT_EQ(res->get_header_value("Cross-Origin-Resource-Policy"), "same-site");
    auto blob = Get("/blobs/box/p.bin");
    ASSERT_TRUE(blob);
    // The refusal has to carry the policy header as well, not just successful replies.
    EXPECT_EQ(blob->status, 403);
    EXPECT_EQ(blob->get_header_value("Cross-Origin-Resource-Policy"), "same-site");
}

TEST(WebAppStartTest, AMissingWebAppFolderStopsTheStart) {
    test::ScratchDir site;
    // The catalogue is valid, so the absent web folder is the one thing left to stop the start.
    site.Write("catalogue.json", kCatalogue);
    std::string log;
    const int code = ServerProcess::RunToExit(
        {"serve", site.Path().string(), "--port", "0", "--app-key", "k", "--web-app", (site.Path() / "none").string()}, log);
    EXPECT_EQ(code, 1);
    EXPECT_NE(log.find("no web app directory: " + (site.Path() / "none").string()), std::string::npos) << log;
}

// Without --web-app, the build tree's staged web folder (as an installed program's share/vr360/web):
// the service worker and the manifest with their headers, and the icons drawn at build time.
TEST(WebAppDefaultTest, WithoutTheOptionTheBuiltWebFolderIsServed) {
    test::ScratchDir site;
    site.Write("catalogue.json", kCatalogue);
    ServerProcess server;
    ASSERT_TRUE(server.Start(site.Path())) << server.Error();
    httplib::Client client("127.0.0.1", server.Port());
    client.set_decompress(false);
    for (const char* path : {"/sw.js", "/manifest.webmanifest", "/icons/vr360-512.png"}) {
        auto res = client.Get(path, {{"Accept-Encoding", "identity"}});
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 200) << path;
        EXPECT_EQ(res->get_header_value("Cross-Origin-Embedder-Policy"), "require-corp") << path;
    }
    auto manifest = client.Get("/manifest.webmanifest", {{"Accept-Encoding", "identity"}});
    ASSERT_TRUE(manifest);
    const auto json = nlohmann::json::parse(manifest->body);
    ASSERT_EQ(json["icons"].size(), 2u);
    for (const auto& icon : json["icons"]) {
        // The manifest's src is relative to the root: "icons/a.png" is requested as
        // "/icons/a.png".
        auto res = client.Get(("/" + icon.value("src", "")).c_str(), {{"Accept-Encoding", "identity"}});
        ASSERT_TRUE(res) << icon.dump();
        EXPECT_EQ(res->status, 200) << icon.dump();
        EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
        // A PNG whose width is the size the manifest promises.
        ASSERT_GT(res->body.size(), 24u);
        // Goes through unsigned char because char may be signed: a byte of 0x80 or more would
        // otherwise widen to a huge unsigned value and spoil the width.
        const auto byte = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(res->body[i])); };
        // A PNG opens with an 8-byte signature, then the IHDR chunk's length and type, 4 bytes
        // each, so the width sits at bytes 16 to 19, highest byte first. For 00 00 02 00 this
        // gives 2 << 8 = 512, compared as "512x512".
        const unsigned width = byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19);
        EXPECT_EQ(std::to_string(width) + "x" + std::to_string(width), icon.value("sizes", "")) << icon.dump();
    }
}

}  // namespace
}  // namespace vr360
