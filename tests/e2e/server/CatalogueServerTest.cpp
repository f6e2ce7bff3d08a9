// vr360-server as a real process on loopback: the catalogue APIs through CatalogueManager,
// and the server's refusals (key, tokens, paths), ranges, reloads and start-up errors.

#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/net/WebRequest.h"
#include "server/CatalogueServer.h"
#include "service/CatalogueManager.h"
#include "support/LoopbackSocket.h"
#include "support/ServerProcess.h"

namespace vr360 {
namespace {

using test::ServerProcess;

// Supplies the shared catalogue of the CatalogueServerTest cases, whose order and names their
// assertions rely on. The fixture writes it with the files it names, starts one server process on
// that directory, and offers helpers that ask through CatalogueManager or through a bare HTTP
// client. Tours is written before News but has disp_order 10 against 9, so file order and a text
// comparison ("10" before "9") both give the wrong result. The reload, playlist, start-up and
// embedded tests use directories of their own, because they need other catalogues or change them.
const char* kCatalogue = R"({"channels": [
  {"channel_id": "2", "title": "Tours", "summary": "s2", "disp_order": "10", "thumbnail_url": "thumbs/tours.jpg",
   "contents": [
     {"content_id": "20", "channel_id": "2", "title": "Castle", "disp_order": "2", "play_type": "picture",
      "container": "tours", "download_url": "packages/castle.zip", "thumbnail_url": "thumbs/castle.jpg"},
     {"content_id": "21", "channel_id": "2", "title": "Lake", "disp_order": "1", "play_type": "video",
      "container": "movies", "download_url": "packages/lake.mp4", "streaming_url": "movies/lake.mp4",
      "thumbnail_url": "https://cdn.example/lake.jpg"}]},
  {"channel_id": "1", "title": "News", "summary": "s1", "disp_order": "9", "thumbnail_url": "thumbs/news.jpg", "contents": []}
]})";

// One server process and one directory serve all the tests here, so a test that changes a file
// must put it back before it ends, as PathsNeverLeaveTheDirectory does.
class CatalogueServerTest : public ::testing::Test {
protected:
    // A failed shared set-up is kept here and fails each test in SetUp: an assertion in
    // SetUpTestSuite would only skip the tests, and the run would still pass.
    static void SetUpTestSuite() {
        setupError.clear();
        dir = new test::ScratchDir();
        dir->Write("catalogue.json", kCatalogue);
        dir->Write("thumbs/tours.jpg", "TOURS-THUMB");
        dir->Write("thumbs/castle.jpg", "0123456789");
        dir->Write("thumbs/news.jpg", "N");
        // The size is relied on elsewhere: the log line and the download check expect 200000
        // bytes, and the range test asks for the last two from offset 199998.
        dir->Write("packages/castle.zip", std::string(200000, 'z'));
        dir->Write("packages/lake.mp4", "LAKE");
        dir->Write("movies/lake.mp4", "MOVIE");
        // A file that exists but that no catalogue entry names; asking for it must give 404, the
        // same as a path that is not there.
        dir->Write("secret.txt", "not in the catalogue");
        server = new ServerProcess();
        if (!server->Start(dir->Path())) setupError = "the server did not start: " + server->Error();
    }
    static void TearDownTestSuite() {
        // The server process works from this directory, so it is ended first.
        delete server;
        delete dir;
    }
    void SetUp() override {
        ASSERT_TRUE(setupError.empty()) << setupError;
        // The log history belongs to the whole test process. Without this, a line from an earlier
        // test could satisfy or break a Log::Contains check.
        Log::ClearHistory();
    }

    static std::shared_ptr<CatalogueManager> Service(const std::string& key = ServerProcess::kDefaultAppKey) {
        return CatalogueManager::GetInstance(BackendConfig{server->BaseUrl(), key});
    }

    // Fetches the channel list and blocks until it is complete. An empty optional means the
    // request failed, which differs from a list with no entries. Passing another key lets a test
    // see a refusal from the client's side.
    static std::optional<ChannelDtoList> Channels(const std::string& key = ServerProcess::kDefaultAppKey) {
        auto service = Service(key);
        auto out = std::make_shared<std::optional<ChannelDtoList>>();
        // The callback holds the result weakly: if the wait times out and this function returns, a
        // late callback finds the target gone and writes nothing.
        std::weak_ptr<std::optional<ChannelDtoList>> target = out;
        RequestHandle request = service->getChannelList([target](std::optional<ChannelDtoList> list) {
            if (auto t = target.lock()) *t = std::move(list);
        });
        EXPECT_TRUE(test::WaitUntil([&] { return service->IsChannelListComplete(); }));
        return *out;
    }

    // Works as Channels does, for one channel's contents. A channel the server does not know gives
    // a present but empty list, not an empty optional.
    static std::optional<ContentDtoList> Contents(std::int32_t channel) {
        auto service = Service();
        auto out = std::make_shared<std::optional<ContentDtoList>>();
        std::weak_ptr<std::optional<ContentDtoList>> target = out;
        RequestHandle request = service->getContentList(channel, [target](std::optional<ContentDtoList> list) {
            if (auto t = target.lock()) *t = std::move(list);
        });
        EXPECT_TRUE(test::WaitUntil([&] { return service->IsContentListComplete(); }));
        return *out;
    }

    // Returns the token as query text, ready to follow a '?' in a download URL. The lifetime is
    // passed as a string of milliseconds: "60000" is a minute.
    static std::optional<std::string> Token(const std::string& container, const std::string& ms) {
        auto service = Service();
        auto token = std::make_shared<std::optional<std::string>>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        // Completion is signalled by the test's own flag here. The callback owns both objects, so
        // they stay alive even if it runs after a timeout. The token is stored before the release
        // store, and the acquire load in the wait makes that write visible to this thread.
        RequestHandle request = service->getContentToken(container, ms, [token, done](std::optional<std::string> t) {
            *token = std::move(t);
            done->store(true, std::memory_order_release);
        });
        EXPECT_TRUE(test::WaitUntil([&] { return done->load(std::memory_order_acquire); }));
        return *token;
    }

    // A plain client for requests CatalogueManager would not make: odd headers, wrong keys, raw
    // paths. Without keep-alive each request gets its own connection, so none depends on the state
    // the previous one left.
    static httplib::Client Http() {
        httplib::Client client("127.0.0.1", server->Port());
        client.set_keep_alive(false);
        return client;
    }

    static inline test::ScratchDir* dir = nullptr;
    static inline ServerProcess* server = nullptr;
    static inline std::string setupError;
};

TEST_F(CatalogueServerTest, ChannelListArrivesSortedWithAbsoluteUrls) {
    auto list = Channels();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0]->Title(), "News");  // disp_order 9 before 10
    EXPECT_EQ((*list)[1]->ChannelID(), "2");
    // The catalogue holds the relative path thumbs/tours.jpg; the server turns it into a URL under
    // files/.
    EXPECT_EQ((*list)[1]->ThumbnailURL(), server->BaseUrl() + "files/thumbs/tours.jpg");
    EXPECT_FALSE(Log::Contains("completeGetChannelList"));
}

TEST_F(CatalogueServerTest, ContentListOfAChannelAndOfAnUnknownOne) {
    auto list = Contents(2);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    const ContentDto& lake = *(*list)[0];
    const ContentDto& castle = *(*list)[1];
    EXPECT_EQ(lake.ContentID(), "21");
    EXPECT_EQ(lake.ThumbnailURL(), "https://cdn.example/lake.jpg");  // absolute URLs pass unchanged
    EXPECT_EQ(lake.StreamingURL(), server->BaseUrl() + "files/movies/lake.mp4");
    // Downloads resolve under blobs/ with the container's name in the path, unlike the open files/
    // URLs, because a token is checked against that container.
    EXPECT_EQ(castle.DownloadURL(), server->BaseUrl() + "blobs/tours/packages/castle.zip");
    // Castle has no streaming_url; it must arrive as an absent value, not as a URL built from
    // nothing.
    EXPECT_FALSE(castle.StreamingURL());

    auto none = Contents(99);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST_F(CatalogueServerTest, RepliesUseTheHostTheClientUsed) {
    auto client = Http();
    auto res = client.Get("/api/channels", {{"X-MOBILE-APPLICATION", server->AppKey()}, {"Host", "vr.example:8443"}});
    ASSERT_TRUE(res);
    const auto body = nlohmann::json::parse(res->body);
    EXPECT_EQ(body["status"], "OK");
    // Index 0 is Tours here: the server replies in file order, and it is CatalogueManager that
    // puts News first. The host and port come from the Host header, so links still work for a
    // client that reaches the server under another name.
    EXPECT_EQ(body["channels"][0]["thumbnail_url"], "http://vr.example:8443/files/thumbs/tours.jpg");
}

TEST_F(CatalogueServerTest, TokenOpensItsContainersDownload) {
    auto token = Token("tours", "60000");
    ASSERT_TRUE(token);
    auto request = WebRequest::Get(server->BaseUrl() + "blobs/tours/packages/castle.zip?" + *token);
    request->Send();
    ASSERT_TRUE(test::WaitUntil([&] { return request->IsDone(); }));
    EXPECT_FALSE(request->IsError()) << request->Error();
    EXPECT_EQ(request->Data().size(), 200000u);
    // The token stays out of the server's log, the request does not.
    ASSERT_TRUE(server->WaitForLog("GET /blobs/tours/packages/castle.zip 200 200000"));
    // The wait for the log line above has to come first, or the absence checks could pass just
    // because nothing was logged yet. Adding 4 skips "sig=" and leaves the signature itself.
    EXPECT_EQ(server->StderrText().find(token->substr(token->find("sig=") + 4)), std::string::npos);
    EXPECT_EQ(server->StderrText().find(server->AppKey()), std::string::npos);
}

// Whatever form the target takes, a download token in it never reaches the log: the server's
// own /blobs/ path, a doubled slash, an absolute-form target, an encoded one.
TEST_F(CatalogueServerTest, NoFormOfATargetLogsItsToken) {
    auto token = Token("tours", "60000");
    ASSERT_TRUE(token);
    const std::string signature = token->substr(token->find("sig=") + 4);
    const std::string base = "127.0.0.1:" + std::to_string(server->Port());
    // Each entry reaches the download path, or nearly so, in a way that a log filter matching the
    // plain /blobs/ prefix would miss; %62 is the letter b. The unknown file comes last because
    // its log line marks the end of the run.
    const std::vector<std::string> targets = {
        "/blobs/tours/packages/castle.zip?" + *token,
        "//blobs/tours/packages/castle.zip?" + *token,
        "http://" + base + "/blobs/tours/packages/castle.zip?" + *token,
        "HTTP://" + base + "//blobs/tours/packages/castle.zip?" + *token,
        "/%62lobs/tours/packages/castle.zip?" + *token,
        "/files/../blobs/tours/packages/castle.zip?" + *token,
        "/blobs/tours/packages/nothing.zip?" + *token,
    };
    for (const auto& target : targets) {
        const int s = test::ConnectLoopback("127.0.0.1", server->Port());
        ASSERT_GE(s, 0);
        // Written to a raw socket so that the target goes out byte for byte; an HTTP client could
        // tidy up or re-encode it.
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + base + "\r\nConnection: close\r\n\r\n";
        (void)::send(s, request.data(), request.size(), MSG_NOSIGNAL);
        // Some status must come back, but which one does not matter: refused and served forms are
        // held to the same logging rule.
        EXPECT_NE(test::ReadStatus(s), 0) << target;
        ::close(s);
    }
    // Every request is logged (the last one last), none with its token.
    ASSERT_TRUE(server->WaitForLog("GET /blobs/tours/packages/nothing.zip 404"));
    EXPECT_EQ(server->StderrText().find(signature), std::string::npos) << server->StderrText();
    // Stricter than the signature check: not even the parameter's name may appear, which also
    // catches a signature logged in part or re-encoded.
    EXPECT_EQ(server->StderrText().find("sig="), std::string::npos) << server->StderrText();
}

TEST_F(CatalogueServerTest, RefusesMissingOrWrongKeys) {
    auto client = Http();
    for (const httplib::Headers& headers : {httplib::Headers{}, httplib::Headers{{"X-MOBILE-APPLICATION", "wrong"}}}) {
        // The unknown /api/nope is in the list on purpose: without a good key it gives 401 like
        // the others, so a caller cannot learn which API paths exist. With the key it gives 404,
        // as checked below.
        for (const char* path : {"/api/channels", "/api/contents?channel_id=1", "/api/blobsas?cn=tours&am=1000", "/api/nope"}) {
            auto res = client.Get(path, headers);
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 401) << path;
            // With exceptions off, a body that is not JSON becomes a discarded value, is_object is
            // false, and the test fails with the body shown instead of throwing.
            const auto body = nlohmann::json::parse(res->body, nullptr, false);
            EXPECT_TRUE(body.is_object() && body.contains("error")) << res->body;
        }
    }
    auto unknown = client.Get("/api/nope", {{"X-MOBILE-APPLICATION", server->AppKey()}});
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    // Through the client: a refused key is a failed list.
    EXPECT_FALSE(Channels("WrongKey0123456789abcdefghijklmn"));
    EXPECT_TRUE(Log::Contains("completeGetChannelList :Http Error"));
}

TEST_F(CatalogueServerTest, BlobDownloadsNeedAValidUnexpiredTokenOfTheirContainer) {
    // The one-minute tokens outlast the whole loop, so a 403 in the table comes from the reason
    // its row names and not from slow execution.
    auto good = Token("tours", "60000");
    auto other = Token("movies", "60000");
    auto shortLived = Token("tours", "1");
    ASSERT_TRUE(good && other && shortLived);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // lets the 1 ms token expire
    std::string tampered = *good;
    // Picks a replacement that differs from the current last character, so the token really
    // changes whatever it ended in.
    tampered.back() = tampered.back() == '0' ? '1' : '0';
    std::string laterExpiry = *good;
    // Alters a character near the start, where the tampered copy alters the end. Both must fail,
    // so changing the signed part is caught as well as changing the signature.
    laterExpiry.replace(3, 1, "9");
    struct Case {
        std::string target;
        int status;
    };
    // The movies token shows three outcomes: 403 in the tours container, 200 for lake.mp4 in its
    // own, and 404 for castle.zip there, since a valid token does not add files to a container.
    const std::vector<Case> cases = {
        {"/blobs/tours/packages/castle.zip?" + *good, 200},
        {"/blobs/tours/packages/castle.zip", 403},
        {"/blobs/tours/packages/castle.zip?" + *other, 403},
        {"/blobs/tours/packages/castle.zip?" + *shortLived, 403},
        {"/blobs/tours/packages/castle.zip?" + tampered, 403},
        {"/blobs/tours/packages/castle.zip?" + laterExpiry, 403},
        {"/blobs/movies/packages/lake.mp4?" + *other, 200},
        {"/blobs/movies/packages/castle.zip?" + *other, 404},  // not a download of that container
        {"/files/packages/castle.zip", 404},                   // packages are not open files
    };
    auto client = Http();
    for (const Case& c : cases) {
        auto res = client.Get(c.target);
        ASSERT_TRUE(res) << c.target;
        EXPECT_EQ(res->status, c.status) << c.target;
    }
}

TEST_F(CatalogueServerTest, PathsNeverLeaveTheDirectory) {
    test::ScratchDir outside;
    outside.Write("outside.jpg", "OUTSIDE");
    // The link sits inside the served directory but resolves outside it, so comparing the path's
    // text alone would let it through.
    std::filesystem::create_symlink(outside.Path() / "outside.jpg", dir->Path() / "thumbs" / "link.jpg");
    // A catalogue entry that names the symlink does not make it servable.
    std::string catalogue = kCatalogue;
    // 15 is the length of thumbs/news.jpg, so exactly that path is swapped. News sorts first,
    // which is why the wait below looks at entry 0.
    catalogue.replace(catalogue.find("thumbs/news.jpg"), 15, "thumbs/link.jpg");
    dir->Write("catalogue.json", catalogue);
    // Waits until the new catalogue is in use. Before that, link.jpg is merely unlisted, and the
    // request below would not exercise the symlink rule.
    ASSERT_TRUE(test::WaitUntil([&] {
        auto list = Channels();
        return list && list->size() == 2 && (*list)[0]->ThumbnailURL()->find("link.jpg") != std::string::npos;
    }));
    auto client = Http();
    // These paths climb out with dot segments, plain or encoded, or follow the listed link, and
    // are refused with 403. The next group stays inside but names nothing listed, and gets 404.
    for (const char* target : {"/files/thumbs/../secret.txt", "/files/thumbs/%2e%2e/secret.txt", "/files/../catalogue.json",
                               "/files/thumbs/link.jpg"}) {
        auto res = client.Get(target);
        ASSERT_TRUE(res) << target;
        EXPECT_EQ(res->status, 403) << target;
        EXPECT_EQ(res->body.find("OUTSIDE"), std::string::npos);
    }
    for (const char* target : {"/files/secret.txt", "/files/catalogue.json", "/files/", "/nothing"}) {
        auto res = client.Get(target);
        ASSERT_TRUE(res) << target;
        EXPECT_EQ(res->status, 404) << target;
    }
    // Restores the shared directory for the tests that follow. The catalogue is put back before
    // the link goes, so it does not name a missing file in between.
    dir->Write("catalogue.json", kCatalogue);
    std::filesystem::remove(dir->Path() / "thumbs" / "link.jpg");
}

TEST_F(CatalogueServerTest, RangesOnEveryFile) {
    auto client = Http();
    struct Case {
        std::string range;
        int status;
        std::string body;
        std::string contentRange;
    };
    const std::vector<Case> cases = {
        {"bytes=2-5", 206, "2345", "bytes 2-5/10"},
        {"bytes=7-", 206, "789", "bytes 7-9/10"},
        {"bytes=-3", 206, "789", "bytes 7-9/10"},
        {"bytes=8-100", 206, "89", "bytes 8-9/10"},
        {"bytes=10-", 416, "", "bytes */10"},
        {"bytes=50-60", 416, "", "bytes */10"},
    };
    for (const Case& c : cases) {
        auto res = client.Get("/files/thumbs/castle.jpg", {{"Range", c.range}});
        ASSERT_TRUE(res) << c.range;
        EXPECT_EQ(res->status, c.status) << c.range;
        // The body is compared for partial replies only, while Content-Range must be right for the
        // 416 replies too.
        if (c.status == 206) {
            EXPECT_EQ(res->body, c.body) << c.range;
        }
        EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange) << c.range;
    }
    auto token = Token("tours", "60000");
    ASSERT_TRUE(token);
    // Shows that ranges also work behind a token: 200000 bytes from offset 199998 leaves two.
    auto blob = client.Get("/blobs/tours/packages/castle.zip?" + *token, {{"Range", "bytes=199998-"}});
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->status, 206);
    EXPECT_EQ(blob->body, "zz");
    auto whole = client.Get("/files/thumbs/castle.jpg");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, "0123456789");
}

TEST_F(CatalogueServerTest, BadTokenRequestsAreRefused) {
    auto client = Http();
    // A good key is sent so that the 400 comes from the parameters: a missing container, a
    // lifetime that is not a number, and a negative one. Without the key each would stop at 401.
    const httplib::Headers key = {{"X-MOBILE-APPLICATION", server->AppKey()}};
    for (const char* target : {"/api/blobsas?am=1000", "/api/blobsas?cn=tours&am=abc", "/api/blobsas?cn=tours&am=-5"}) {
        auto res = client.Get(target, key);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << target;
        EXPECT_NE(nlohmann::json::parse(res->body)["status"], "OK");
    }
}

// {"channels":[{"channel_id":"1","title":"One","extra":[[[...]]]}]} with `depth` levels in all.
std::string DeepCatalogue(std::size_t depth) {
    // The outer object, the channels array and the channel object are the other three levels, so a
    // depth of 100000 needs 99997 brackets. depth must be at least 3, because the unsigned
    // subtraction would wrap.
    const std::size_t inner = depth - 3;
    return R"({"channels":[{"channel_id":"1","title":"One","extra":)" + std::string(inner, '[') +
           std::string(inner, ']') + "}]}";
}

TEST(CatalogueServerReloadTest, ReloadsOnChangeAndKeepsTheLastGoodCatalogue) {
    test::ScratchDir dir;
    dir.Write("catalogue.json", R"({"channels":[{"channel_id":"1","title":"One"}]})");
    ServerProcess server;
    ASSERT_TRUE(server.Start(dir.Path())) << server.Error();
    // Asks the server for its current titles in reply order, joined as "One;Two;". Any failure
    // gives "error", which matches no expected value, so a server that went down cannot pass as
    // one that kept its catalogue.
    auto titles = [&] {
        httplib::Client client("127.0.0.1", server.Port());
        auto res = client.Get("/api/channels", {{"X-MOBILE-APPLICATION", server.AppKey()}});
        std::string out;
        if (!res || res->status != 200) return std::string("error");
        const auto body = nlohmann::json::parse(res->body);
        for (const auto& c : body["channels"]) out += c["title"].get<std::string>() + ";";
        return out;
    };
    EXPECT_EQ(titles(), "One;");
    dir.Write("catalogue.json", R"({"channels":[{"channel_id":"1","title":"One"},{"channel_id":"2","title":"Two"}]})");
    EXPECT_TRUE(test::WaitUntil([&] { return titles() == "One;Two;"; }));
    // The doubled comma is on the file's second line, which is the line number the log message
    // must give.
    dir.Write("catalogue.json", "{\"channels\": [\n  {\"channel_id\": \"1\",,}\n]}");
    // This holds whether or not the bad file has been read yet; the log checks after it prove that
    // it was read and turned down.
    EXPECT_EQ(titles(), "One;Two;");
    EXPECT_TRUE(server.WaitForLog("catalogue.json:2:"));
    EXPECT_TRUE(server.WaitForLog("keeping the last good catalogue"));
    // A file nested 100,000 deep is refused by the nesting limit; the server stays up and
    // keeps serving the last good catalogue.
    dir.Write("catalogue.json", DeepCatalogue(100000));
    EXPECT_EQ(titles(), "One;Two;");
    EXPECT_TRUE(server.WaitForLog("nested deeper than 256 levels (keeping the last good catalogue)"));
}

// A streamed HLS playlist lists its folder: its renditions' playlists and segments are served
// under /files/ with their media types, and nginx's /auth lets them through; a download in the
// folder stays behind its token, a link out of the folder and a file beside it stay unlisted, and
// a playlist directly in the catalogue directory lists nothing but itself.
TEST(CatalogueServerPlaylistTest, FilesUnderAStreamedPlaylistsFolderAreServedWithTheirTypes) {
    test::ScratchDir dir;
    for (const char* file : {"live/master.m3u8", "live/v0/index.m3u8", "live/v0/seg0.ts", "live/v0/init.mp4", "live/v0/part0.m4s",
                             "live/download.mp4", "other/seg0.ts", "root.m3u8", "secret.bin"})
        dir.Write(file, std::string("bytes of ") + file);
    // The target lies in the catalogue directory but outside live/, so staying inside the
    // catalogue directory is not enough for a link in a playlist's folder.
    std::filesystem::create_symlink(dir.Path() / "secret.bin", dir.Path() / "live" / "v0" / "escape.ts");
    dir.Write("catalogue.json", R"({"channels": [{"channel_id": "1", "title": "Live", "contents": [
      {"content_id": "1", "channel_id": "1", "play_type": "video", "streaming_url": "live/master.m3u8",
       "download_url": "live/download.mp4", "container": "c"},
      {"content_id": "2", "channel_id": "1", "play_type": "video", "streaming_url": "root.m3u8"}]}]})");
    ServerProcess server;
    ASSERT_TRUE(server.Start(dir.Path())) << server.Error();
    httplib::Client client("127.0.0.1", server.Port());
    struct Row {
        const char* file;
        int status;        // of /files/FILE
        const char* type;  // of a 200 reply
    };
    // download.mp4 lies in the listed folder yet gives 404 because it is an entry's download.
    // other/seg0.ts and secret.bin get nothing from root.m3u8, although it sits in the directory
    // above or beside them.
    const Row rows[] = {
        {"live/master.m3u8", 200, "application/vnd.apple.mpegurl"},
        {"live/v0/index.m3u8", 200, "application/vnd.apple.mpegurl"},
        {"live/v0/seg0.ts", 200, "video/mp2t"},
        {"live/v0/init.mp4", 200, "video/mp4"},
        {"live/v0/part0.m4s", 200, "video/iso.segment"},
        {"root.m3u8", 200, "application/vnd.apple.mpegurl"},
        {"live/download.mp4", 404, ""},
        {"live/v0/escape.ts", 404, ""},
        {"other/seg0.ts", 404, ""},
        {"secret.bin", 404, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        auto res = client.Get(std::string("/files/") + row.file);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, row.status);
        if (row.status == 200) {
            EXPECT_EQ(res->get_header_value("Content-Type"), row.type);
            EXPECT_EQ(res->body, std::string("bytes of ") + row.file);
        } else {
            EXPECT_EQ(res->body.find("bytes of"), std::string::npos);
        }
        auto access = client.Get(std::string("/auth/files/") + row.file);
        ASSERT_TRUE(access);
        // nginx's auth_request takes a 2xx as allowed and 401 or 403 as denied, and treats other
        // statuses as an error. So a file that is 404 under /files/ has to be 403 here.
        EXPECT_EQ(access->status, row.status == 200 ? 204 : 403);
    }
}

TEST(CatalogueServerStartTest, RefusesToStartWithoutAGoodCatalogueOrAKey) {
    test::ScratchDir broken;
    // The colon after "channel_id" is missing on the third line, hence the :3: in the expected
    // message.
    broken.Write("catalogue.json", "{\n \"channels\": [\n   {\"channel_id\" \"1\"}\n ]\n}");
    // Left without a catalogue.json, to cover a file that is absent rather than malformed.
    test::ScratchDir empty;
    test::ScratchDir good;
    good.Write("catalogue.json", R"({"channels":[]})");
    test::ScratchDir deep;
    deep.Write("catalogue.json", DeepCatalogue(100000));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string bin = ServerProcess::BinaryPath();
    // Each row breaks one thing: the catalogue rows pass a key, and the row without a key has a
    // good catalogue, so the message can be tied to its cause. Port 0 leaves the choice to the
    // system, so a port in use cannot be the reason for the exit.
    const std::vector<Case> cases = {
        {{"serve", broken.Path().string(), "--port", "0", "--app-key", "k"}, "catalogue.json:3:"},
        {{"serve", empty.Path().string(), "--port", "0", "--app-key", "k"}, "catalogue.json"},
        {{"serve", good.Path().string(), "--port", "0"}, "no application key"},
        {{"serve", deep.Path().string(), "--port", "0", "--app-key", "k"},
         "catalogue.json: the JSON is nested deeper than 256 levels"},
    };
    // A key set in the developer's environment could stand in for the missing flag, and the row
    // without a key would then start a server instead of exiting.
    unsetenv("VR360_APP_KEY");
    for (const Case& c : cases) {
        std::string err;
        const int code = ServerProcess::RunToExit(c.args, err);
        EXPECT_NE(code, 0) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

TEST(CatalogueServerApiTest, EmbeddedServerStartsOnAFreePortWithAGeneratedKey) {
    test::ScratchDir dir;
    dir.Write("catalogue.json", R"({"channels":[{"channel_id":"5","title":"Demo"}]})");
    server::CatalogueServerOptions options;
    // Just the directory is set; the free port and the 32-character key checked below come from
    // the defaults.
    options.Directory = dir.Path().string();
    server::CatalogueServer embedded(options);
    ASSERT_TRUE(embedded.Start()) << embedded.Error();
    EXPECT_GT(embedded.Port(), 0);
    EXPECT_EQ(embedded.AppKey().size(), 32u);
    auto service = CatalogueManager::GetInstance(BackendConfig{embedded.BaseUrl(), embedded.AppKey()});
    auto titles = std::make_shared<std::string>();
    // The callback shares ownership of titles, so the string outlives a late call. A failed list
    // leaves it empty and a missing title shows as "?", and neither equals "Demo".
    RequestHandle request = service->getChannelList([titles](std::optional<ChannelDtoList> list) {
        if (list)
            for (auto& c : *list) *titles += c->Title().value_or("?");
    });
    ASSERT_TRUE(test::WaitUntil([&] { return service->IsChannelListComplete(); }));
    EXPECT_EQ(*titles, "Demo");
    embedded.Stop();
    EXPECT_FALSE(embedded.IsRunning());
}

}  // namespace
}  // namespace vr360
