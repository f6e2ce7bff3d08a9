// The fault table walked through the app's own paths, each against a scripted loopback peer
// in place of the backend or the file host: the channel list and the content list (the reload
// alert), a package download from the content list (the download alert, nothing installed,
// an earlier install intact), the download token (the popup waits for its user), and the
// thumbnails (the placeholder, nothing cached). The limits are shortened so that a peer that
// drips or never answers ends a row within about a second.

#include <filesystem>
#include <fstream>

#include "catalogue/BaseListItem.h"
#include "catalogue/ContentListScene.h"
#include "catalogue/Installer.h"
#include "core/Constants.h"
#include "engine/Log.h"
#include "engine/net/RestClient.h"
#include "engine/net/WebRequest.h"
#include "support/FaultRows.h"
#include "scene/catalogue/ListSceneTestSupport.h"
#include "support/MediaFiles.h"
#include "support/PhotoPackage.h"
#include "support/PackageFixtures.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using test::FaultRow;
using test::ScriptedPeer;

constexpr const char* kToken = "sig=token1";

class CatalogueFaultsTest : public test::ListSceneTest {
protected:
    void SetUp() override {
        ListSceneTest::SetUp();
        // A stalled or dripping peer ends a request within about a second.
        TransferLimits rest = RestTransferLimits();
        rest.ConnectTimeoutMs = 2000;
        rest.TotalTimeoutMs = 1500;
        rest.LowSpeedBytesPerSecond = 2;
        rest.LowSpeedSeconds = 1;
        SetRestTransferLimits(rest);
        TransferLimits web = WebRequest::DefaultLimits();
        web.ConnectTimeoutMs = 2000;
        web.LowSpeedBytesPerSecond = 2;
        web.LowSpeedSeconds = 1;
        WebRequest::SetDefaultLimits(web);
        Installer::SetSlowDownloadRule({web.LowSpeedBytesPerSecond, web.LowSpeedSeconds});
        CatalogueManager::SetSettings(BackendConfig{peer.BaseUrl(), "Key"});
        fs::create_directories(Keep().parent_path());
        std::ofstream(Keep()) << "an earlier install";
    }

    fs::path Downlords() { return mDataDir.Path() / "Downlords"; }
    fs::path Keep() { return Downlords() / "keep" / "movie.mp4"; }
    std::vector<std::string> Entries(const fs::path& dir) {
        std::vector<std::string> names;
        std::error_code ec;
        for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string ReadAll(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Downlords holds the earlier install, whole, and nothing else (staging removed).
    void ExpectOnlyTheEarlierInstall() {
        EXPECT_TRUE(RunUntilReal([this] { return Entries(Downlords()).size() == 1; }, 5.0));
        EXPECT_EQ(Entries(Downlords()), std::vector<std::string>{"keep"});
        EXPECT_EQ(ReadAll(Keep()), "an earlier install");
    }

    static std::string ChannelList(const std::string& thumbnail = "") {
        nlohmann::json channel = {{"channel_id", "7"}, {"title", "Seven"}, {"disp_order", "1"}};
        if (!thumbnail.empty()) channel["thumbnail_url"] = thumbnail;
        return nlohmann::json{{"status", "OK"}, {"channels", nlohmann::json::array({channel})}}.dump();
    }
    std::string ContentList() {
        nlohmann::json content = {{"content_id", "s1"},        {"channel_id", "7"},   {"title", "Show"},
                                  {"play_type", "slideshow"},  {"container", "box"},  {"disp_order", "1"},
                                  {"download_url", peer.BaseUrl() + "pkg/show.zip"}};
        return nlohmann::json{{"status", "OK"}, {"contents", nlohmann::json::array({content})}}.dump();
    }
    static std::string TokenReply() { return std::string("{\"status\":\"OK\",\"token\":\"") + kToken + "\"}"; }
    void SelectChannel() {
        auto channel = std::make_shared<ChannelDto>();
        channel->SetChannelID("7");
        channel->SetTitle("Seven");
        AppObject::selectedChannelDto() = channel;
    }
    // A good package: a zip with a slideshow manifest.
    std::string GoodZip() {
        const fs::path zip = catalogueDir.Path() / "show.zip";
        if (!fs::exists(zip)) test::WriteZip(zip, {{"show/Slideshow.json", "[]"}});
        return ReadAll(zip);
    }
    void ServeContentsAndToken() {
        SelectChannel();
        peer.SetReplyFor("/api/contents", ScriptedPeer::Whole(ScriptedPeer::Http(200, ContentList())));
        peer.SetReplyFor("/api/blobsas", ScriptedPeer::Whole(ScriptedPeer::Http(200, TokenReply())));
    }
    bool ThumbnailsSettled() {
        for (BaseListItem* item : S().FindComponents<BaseListItem>()) {
            if (!item->HasStarted() || item->RunningTaskCount() > 0) return false;
        }
        return true;
    }

    ScriptedPeer peer;
    ScriptedPeer other{"127.0.0.2"};
};

std::string DownloadButton() { return "ListItem[0]/ListItemBackgroundGradation/ContentDLButton"; }

// The channel list and the content list: every row ends in the reload alert with no card, and
// a reply that carries the key never goes to another host. The first row opens the scene; the
// next ones are asked for by the alert's reload button, as a user retries.
TEST_F(CatalogueFaultsTest, EveryBrokenListReplyEndsInTheReloadAlert) {
    other.SetReply(ScriptedPeer::Whole(ScriptedPeer::Http(200, ChannelList())));
    struct Path {
        std::string scene;
        std::string target;
        std::string query;
        std::string good;
    };
    for (const Path& path : {Path{Constants::SCENE_NAME_CHANNEL, "/api/channels", "", ChannelList()},
                             Path{Constants::SCENE_NAME_CONTENT, "/api/contents", "?channel_id=7", ContentList()}}) {
        SelectChannel();
        // The good reply first: the path shows its card, so each row's alert is the row's doing.
        peer.SetReplyFor(path.target, ScriptedPeer::Whole(ScriptedPeer::Http(200, path.good)));
        OpenList(path.scene);
        ASSERT_EQ(CardCount(), 1u);
        for (const FaultRow& row : test::FaultRows()) {
            SCOPED_TRACE(path.scene + " " + row.name);
            peer.SetReplyFor(path.target, row.reply(path.target + path.query, other.BaseUrl(), path.good));
            const std::size_t before = peer.RequestCount();
            ASSERT_TRUE(Tap(Shown("AlertObject/ReloadAlert") ? "AlertObject/ReloadAlert/ReloadButton" : "ListReloadBtn"));
            ASSERT_TRUE(WaitLoaded());
            EXPECT_GT(peer.RequestCount(), before);
            std::size_t alerts = 0;
            S().ForEachObject([&](SceneObject& o) { alerts += o.GetName() == "ReloadAlert" ? 1 : 0; });
            EXPECT_EQ(alerts, 1u);
            EXPECT_FALSE(Shown("AlertObject/LoadingAlert"));
            EXPECT_FALSE(Shown("ListReloadBtn"));
            EXPECT_FALSE(Shown("PagingObj"));
            EXPECT_EQ(CardCount(), 0u);
            EXPECT_EQ(E().Scenes().CurrentName(), path.scene);
        }
    }
    EXPECT_EQ(other.RequestCount(), 0u) << "a request with the application key went to another host";
    EXPECT_EQ(Entries(Downlords()), std::vector<std::string>{"keep"});
}

// A package download: every row, a zip cut short or corrupt as much as a broken transport, ends
// in the download alert with nothing installed and the earlier install whole; a redirect to
// another host is followed (a CDN) and installs.
TEST_F(CatalogueFaultsTest, EveryBrokenPackageReplyEndsInTheDownloadAlertWithNothingInstalled) {
    ServeContentsAndToken();
    ScriptedPeer::Reply good = ScriptedPeer::Whole(ScriptedPeer::Http(200, GoodZip(), {}, "application/zip"));
    other.SetReply(good);
    peer.SetReplyFor("/pkg/show.zip", good);
    OpenList(Constants::SCENE_NAME_CONTENT);
    ASSERT_TRUE(Tap(DownloadButton()));
    ASSERT_TRUE(RunUntilReal([this] { return E().Scenes().CurrentName() == Constants::SCENE_NAME_SLIDESHOW_PLAYER; }));
    fs::remove_all(Downlords() / "s1");
    std::vector<FaultRow> rows = test::FaultRows();
    for (FaultRow& row : test::NotAZipRows()) rows.push_back(std::move(row));
    for (const FaultRow& row : rows) {
        SCOPED_TRACE(row.name);
        peer.SetReplyFor("/pkg/show.zip", row.reply("/pkg/show.zip?" + std::string(kToken), other.BaseUrl(), GoodZip()));
        if (E().Scenes().CurrentName() != Constants::SCENE_NAME_CONTENT) OpenList(Constants::SCENE_NAME_CONTENT);
        ASSERT_TRUE(Tap(DownloadButton()));
        ASSERT_TRUE(RunUntilReal([this] {
            return Shown("AlertObject/DownloadAlert") || E().Scenes().CurrentName() != Constants::SCENE_NAME_CONTENT;
        }, 8.0));
        if (row.redirectElsewhere) {
            EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_SLIDESHOW_PLAYER);
            EXPECT_TRUE(fs::is_regular_file(Downlords() / "s1" / "show" / "Slideshow.json"));
            LoadAndRun("TestStart");
            fs::remove_all(Downlords() / "s1");
            continue;
        }
        EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_CONTENT) << "a broken package was installed and opened";
        EXPECT_TRUE(Shown("AlertObject/DownloadAlert"));
        EXPECT_FALSE(Shown("AlertObject/DownloadPopup"));
        EXPECT_TRUE(Shown("Controller"));
        ExpectOnlyTheEarlierInstall();
        if (E().Scenes().CurrentName() != Constants::SCENE_NAME_CONTENT) {
            // The next row opens the list again, so every row that installs is reported.
            fs::remove_all(Downlords() / "s1");
            continue;
        }
        ASSERT_TRUE(Tap("AlertObject/DownloadAlert/CloseButton"));
        EXPECT_FALSE(Shown("AlertObject/DownloadAlert"));
    }
}

// A token request that fails ends the download at once: the popup goes, the download alert
// says so, no package is asked for, and nothing is installed.
TEST_F(CatalogueFaultsTest, ABrokenTokenReplyEndsInTheDownloadAlertAndInstallsNothing) {
    ServeContentsAndToken();
    peer.SetReplyFor("/pkg/show.zip", ScriptedPeer::Silent());
    OpenList(Constants::SCENE_NAME_CONTENT);
    ASSERT_TRUE(Tap(DownloadButton()));
    ASSERT_TRUE(RunUntilReal([this] { return peer.Targets().back() == "/pkg/show.zip?" + std::string(kToken); }));
    ASSERT_TRUE(Tap("DownloadPopup/DownloarCancelButton"));
    for (const FaultRow& row : test::FaultRows()) {
        const std::string name = row.name;
        if (name != "Html" && name != "Status500" && name != "DeepNesting" && name != "CutAtHalf" && name != "Drip" &&
            name != "RedirectToAnotherHost" && name != "ConflictingContentLength")
            continue;
        SCOPED_TRACE(name);
        peer.SetReplyFor("/api/blobsas", row.reply("/api/blobsas?cn=box&am=60000", other.BaseUrl(), TokenReply()));
        const std::size_t before = peer.RequestCount();
        ASSERT_TRUE(Tap(DownloadButton()));
        ASSERT_TRUE(RunUntilReal([&] { return peer.RequestCount() > before; }));
        ASSERT_TRUE(RunUntilReal([this] { return Shown("AlertObject/DownloadAlert"); }, 20.0))
            << "the popup shows " << Text("DownloadPopup/Percentage");
        EXPECT_FALSE(Shown("AlertObject/DownloadPopup"));
        EXPECT_EQ(peer.Targets().back().rfind("/api/blobsas", 0), 0u) << "no package request without a token";
        ASSERT_TRUE(Tap("AlertObject/DownloadAlert/CloseButton"));
        ExpectOnlyTheEarlierInstall();
    }
    EXPECT_EQ(other.RequestCount(), 0u);
}

// Thumbnails: every row shows the placeholder and caches nothing; a redirect to another host
// is followed (a picture host) and shows its picture.
TEST_F(CatalogueFaultsTest, EveryBrokenThumbnailReplyShowsThePlaceholderAndIsNotCached) {
    PixelImage image;
    image.width = 8;
    image.height = 4;
    image.rgba.assign(8 * 4 * 4, 200);
    const std::vector<std::uint8_t> png = EncodePng(image);
    const std::string picture(png.begin(), png.end());
    other.SetReply(ScriptedPeer::Whole(ScriptedPeer::Http(200, picture, {}, "image/png")));
    peer.SetReplyFor("/api/channels", ScriptedPeer::Whole(ScriptedPeer::Http(200, ChannelList(peer.BaseUrl() + "thumbs/t.png"))));
    const fs::path thumbnails = mDataDir.Path() / "Thumbnails";
    peer.SetReplyFor("/thumbs/t.png", ScriptedPeer::Whole(ScriptedPeer::Http(200, picture, {}, "image/png")));
    OpenList(Constants::SCENE_NAME_CHANNEL);
    ASSERT_TRUE(RunUntilReal([this] { return ThumbnailsSettled(); }));
    ASSERT_TRUE(S().FindComponent<BaseListItem>()->HasThumbnailPicture());
    fs::remove_all(thumbnails);
    // Each row has a thumbnail URL of its own: a picture once shown stays with the list (in
    // memory and on disk) for its URL, so a URL already shown is never asked for again.
    int rowNumber = 0;
    for (const FaultRow& row : test::FaultRows()) {
        SCOPED_TRACE(row.name);
        const std::string path = "/thumbs/row" + std::to_string(++rowNumber) + ".png";
        peer.SetReplyFor("/api/channels",
                         ScriptedPeer::Whole(ScriptedPeer::Http(200, ChannelList(peer.BaseUrl() + path.substr(1)))));
        peer.SetReplyFor(path, row.reply(path, other.BaseUrl(), picture));
        // The list's reload button makes the cards, and so their thumbnail requests, anew.
        if (E().Scenes().CurrentName() != Constants::SCENE_NAME_CHANNEL) {
            OpenList(Constants::SCENE_NAME_CHANNEL);
        } else {
            ASSERT_TRUE(Tap("ListReloadBtn"));
            ASSERT_TRUE(WaitLoaded());
        }
        ASSERT_EQ(CardCount(), 1u);
        ASSERT_TRUE(RunUntilReal([this] { return ThumbnailsSettled(); }, 8.0));
        BaseListItem* item = S().FindComponent<BaseListItem>();
        ASSERT_NE(item, nullptr);
        if (row.redirectElsewhere) {
            EXPECT_TRUE(item->HasThumbnailPicture());
            EXPECT_EQ(Entries(thumbnails).size(), 1u);
            fs::remove_all(thumbnails);
            continue;
        }
        EXPECT_FALSE(item->HasThumbnailPicture());
        EXPECT_TRUE(Entries(thumbnails).empty()) << Entries(thumbnails).front();
    }
}

}  // namespace
}  // namespace vr360

namespace vr360 {
namespace {

// A huge but well-formed list (50,000 channels, about 4 MB) is read in bounded time and paged.
TEST_F(CatalogueFaultsTest, AHugeListIsReadInBoundedTimeAndPaged) {
    nlohmann::json channels = nlohmann::json::array();
    for (int i = 1; i <= 50000; ++i) {
        channels.push_back({{"channel_id", std::to_string(i)}, {"title", "Channel " + std::to_string(i)},
                            {"summary", "About it"}, {"disp_order", std::to_string(i)}});
    }
    const std::string body = nlohmann::json{{"status", "OK"}, {"channels", channels}}.dump();
    peer.SetReplyFor("/api/channels", ScriptedPeer::Whole(ScriptedPeer::Http(200, body)));
    OpenList(Constants::SCENE_NAME_CHANNEL);
    EXPECT_EQ(CardCount(), 4u);
    EXPECT_EQ(Text("PageText"), "1 / 12500");
    EXPECT_EQ(Text("ListItem[0]/ListItemBackgroundGradation/Title"), "Channel 1");
}

}  // namespace
}  // namespace vr360

namespace vr360 {
namespace {

// Replies that come after their scene was left change nothing: a content list (its handler
// never runs: a failure status it would log goes unread), a download token (no package is asked
// for, no callback runs), and a package body (the transfer stops, nothing installed).
TEST_F(CatalogueFaultsTest, RepliesAfterTheContentListWasLeftChangeNothing) {
    test::FixedReplyServer slow;
    const test::FixedReplyServer::Reply contents = [&] {
        test::FixedReplyServer::Reply reply;
        nlohmann::json content = {{"content_id", "s1"},       {"channel_id", "7"},  {"title", "Show"},
                                  {"play_type", "slideshow"}, {"container", "box"}, {"disp_order", "1"},
                                  {"download_url", slow.BaseUrl() + "pkg/show.zip"}};
        reply.Body = nlohmann::json{{"status", "OK"}, {"contents", nlohmann::json::array({content})}}.dump();
        return reply;
    }();
    slow.SetReply(200, TokenReply());
    CatalogueManager::SetSettings(BackendConfig{slow.BaseUrl(), "Key"});
    SelectChannel();

    {
        SCOPED_TRACE("the content list");
        test::FixedReplyServer::Reply refused;
        refused.Body = R"({"status":"NG","contents":[]})";
        slow.SetReplyFor("/api/contents?channel_id=7", refused);
        OpenWithTheReplyHeld(slow, Constants::SCENE_NAME_CONTENT);
        LoadAndRun(Constants::SCENE_NAME_MENU);
        ReleaseLate(slow);
        EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_MENU);
        EXPECT_EQ(CardCount(), 0u);
        EXPECT_FALSE(Shown("AlertObject/ReloadAlert"));
        EXPECT_FALSE(Log::Contains("completeGetContentList")) << "the reply was handled after the scene was left";
        slow.SetReplyFor("/api/contents?channel_id=7", contents);
    }
    {
        SCOPED_TRACE("the download token");
        OpenList(Constants::SCENE_NAME_CONTENT);
        ASSERT_EQ(CardCount(), 1u);
        const std::size_t before = slow.RequestCount();
        slow.Hold();
        ASSERT_TRUE(Tap(DownloadButton()));
        ASSERT_TRUE(slow.WaitUntilHeld(1));
        LoadAndRun(Constants::SCENE_NAME_MENU);
        Log::ClearHistory();
        slow.Release();
        ASSERT_TRUE(slow.WaitForRequests(before + 1));
        RunUntilReal([] { return false; }, 0.5);
        EXPECT_EQ(slow.RequestCount(), before + 1) << "the package was asked for after the scene was left";
        EXPECT_FALSE(Log::Contains("mGetContentTokenCallBack")) << "the token was handed over after the scene was left";
        EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_MENU);
        ExpectOnlyTheEarlierInstall();
    }
    {
        SCOPED_TRACE("the package body");
        ServeContentsAndToken();
        CatalogueManager::SetSettings(BackendConfig{peer.BaseUrl(), "Key"});
        peer.SetReplyFor("/pkg/show.zip", ScriptedPeer::DripBody(GoodZip(), std::chrono::milliseconds(50), "application/zip"));
        OpenList(Constants::SCENE_NAME_CONTENT);
        ASSERT_TRUE(Tap(DownloadButton()));
        ASSERT_TRUE(RunUntilReal([this] { return peer.Targets().back().rfind("/pkg/show.zip", 0) == 0; }));
        RunUntilReal([] { return false; }, 0.3);
        LoadAndRun(Constants::SCENE_NAME_MENU);
        EXPECT_TRUE(RunUntilReal([this] { return peer.ClientsGone.load() > 0; }, 3.0)) << "the transfer went on";
        ExpectOnlyTheEarlierInstall();
    }
}

}  // namespace
}  // namespace vr360

namespace vr360 {
namespace {

// Huge texts within the reply limit (a title and a summary of 4 MB each): the card is built
// and the frames go on. The wait is bounded with room for a loaded sanitizer run (it takes about
// 3 s alone): a layout whose cost grew with the square of the text would take hours.
TEST_F(CatalogueFaultsTest, HugeTextsInARecordStillGiveACard) {
    const std::string huge(4u << 20, 'W');
    const std::string body = nlohmann::json{{"status", "OK"},
                                            {"channels", nlohmann::json::array({{{"channel_id", "7"}, {"title", huge},
                                                                                 {"summary", huge}, {"disp_order", "1"}}})}}
                                 .dump();
    peer.SetReplyFor("/api/channels", ScriptedPeer::Whole(ScriptedPeer::Http(200, body)));
    LoadAndRun(Constants::SCENE_NAME_CHANNEL);
    ASSERT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_CHANNEL);
    ASSERT_TRUE(RunUntilReal([this] { return CardCount() == 1u; }, 120.0)) << "no card for the record";
    RunFrames(10);
    EXPECT_EQ(CardCount(), 1u);
}

}  // namespace
}  // namespace vr360

namespace vr360 {
namespace {

// A movie and a single photo (a slideshow's package that is no zip) are stored as they come:
// every row, a captive portal's page, a JSON error and an empty body as much as a broken
// transport, ends in the download alert with nothing installed and the earlier install whole;
// a redirect to another host (a CDN) installs the file and opens its player.
TEST_F(CatalogueFaultsTest, EveryBrokenReplyForAFileStoredAsItComesEndsInTheDownloadAlertWithNothingInstalled) {
    SelectChannel();
    ASSERT_TRUE(test::MakeTestMovie(catalogueDir.Path() / "movie.mp4", 0.4));
    const std::vector<std::uint8_t> jpeg = test::SolidJpeg(64, 32, {200, 60, 60});
    struct Stored {
        const char* playType;
        const char* file;
        std::string bytes;
        const char* type;
        std::string player;
    };
    const std::vector<Stored> stored{
        {"video", "movie.mp4", ReadAll(catalogueDir.Path() / "movie.mp4"), "video/mp4", Constants::SCENE_NAME_MOVIE_PLAYER},
        {"slideshow", "pano.jpg", std::string(jpeg.begin(), jpeg.end()), "image/jpeg", Constants::SCENE_NAME_SLIDESHOW_PLAYER},
    };
    std::vector<FaultRow> rows = test::FaultRows();
    for (FaultRow& row : test::InPlaceOfAFileRows()) rows.push_back(std::move(row));
    for (const Stored& file : stored) {
        SCOPED_TRACE(file.file);
        const std::string path = std::string("/pkg/") + file.file;
        nlohmann::json content = {{"content_id", "v1"},        {"channel_id", "7"},  {"title", "Stored"},
                                  {"play_type", file.playType}, {"container", "box"}, {"disp_order", "1"},
                                  {"download_url", peer.BaseUrl() + path.substr(1)}};
        peer.SetReplyFor("/api/contents", ScriptedPeer::Whole(ScriptedPeer::Http(
                                              200, nlohmann::json{{"status", "OK"}, {"contents", nlohmann::json::array({content})}}.dump())));
        peer.SetReplyFor("/api/blobsas", ScriptedPeer::Whole(ScriptedPeer::Http(200, TokenReply())));
        other.SetReply(ScriptedPeer::Whole(ScriptedPeer::Http(200, file.bytes, {}, file.type)));
        OpenList(Constants::SCENE_NAME_CONTENT);
        for (const FaultRow& row : rows) {
            SCOPED_TRACE(row.name);
            peer.SetReplyFor(path, row.reply(path + "?" + std::string(kToken), other.BaseUrl(), file.bytes));
            ASSERT_TRUE(Tap(DownloadButton()));
            ASSERT_TRUE(RunUntilReal([this] {
                return Shown("AlertObject/DownloadAlert") || E().Scenes().CurrentName() != Constants::SCENE_NAME_CONTENT;
            }, 8.0));
            if (row.redirectElsewhere) {
                EXPECT_EQ(E().Scenes().CurrentName(), file.player);
                EXPECT_EQ(ReadAll(Downlords() / "v1" / file.file), file.bytes);
                LoadAndRun("TestStart");
                fs::remove_all(Downlords() / "v1");
                OpenList(Constants::SCENE_NAME_CONTENT);
                continue;
            }
            EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_CONTENT) << "a broken file was installed and opened";
            EXPECT_TRUE(Shown("AlertObject/DownloadAlert"));
            ExpectOnlyTheEarlierInstall();
            if (E().Scenes().CurrentName() != Constants::SCENE_NAME_CONTENT) {
                fs::remove_all(Downlords() / "v1");
                OpenList(Constants::SCENE_NAME_CONTENT);
                continue;
            }
            ASSERT_TRUE(Tap("AlertObject/DownloadAlert/CloseButton"));
        }
        // The refusal says why, in the log.
        if (std::string(file.playType) != "video") {
            EXPECT_TRUE(Log::Contains("the package, a single photo, is no image the player shows: it is an HTML or XML page"));
        }
    }
}

}  // namespace
}  // namespace vr360
