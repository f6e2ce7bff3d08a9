// The content list's download popup against the real vr360-server: a zip package installed and
// opened in its player, the popup's bar and percentage, cancel while the token is awaited and
// while the body streams (a slow loopback server), a token that never comes, a token request
// that fails, a zip that would
// overwrite itself or breaks a package rule, and a second press while an install runs.

#include <filesystem>
#include <functional>

#include "catalogue/ContentListScene.h"
#include "core/Constants.h"
#include "engine/Log.h"
#include "engine/render/Renderer.h"
#include "ListSceneTestSupport.h"
#include "support/MediaFiles.h"
#include "support/PackageFixtures.h"
#include "support/SlowBodyServer.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

class ContentDownloadTest : public test::ListSceneTest {
protected:
    static nlohmann::json Content(const std::string& id, const std::string& playType, const std::string& package) {
        return {{"content_id", id},        {"channel_id", "7"}, {"title", "Content " + id},
                {"play_type", playType},   {"container", "box"}, {"disp_order", "1"},
                {"download_url", package}};
    }
    void ServeChannel(nlohmann::json contents) {
        Serve({{"channels", nlohmann::json::array({Channel(7, std::move(contents))})}});
        auto channel = std::make_shared<ChannelDto>();
        channel->SetChannelID("7");
        channel->SetTitle("Channel 7");
        AppObject::selectedChannelDto() = channel;
    }
    // The service answers every token request with 401 from now on (the list is in already).
    void BreakTokens() { CatalogueManager::SetSettings(BackendConfig{server.BaseUrl(), "WrongKey0123456789abcdefghijklm"}); }
    // Token requests from now on go where nothing answers them: the popup waits at its start.
    void HoldTokens() {
        held.Hold();
        CatalogueManager::SetSettings(BackendConfig{held.BaseUrl(), server.AppKey()});
    }
    void MendTokens() { CatalogueManager::SetSettings(BackendConfig{server.BaseUrl(), server.AppKey()}); }

    // Looked up on each call and not kept, because the component goes away with its scene.
    ContentListScene* Scene() { return S().FindComponent<ContentListScene>(); }
    std::string DownloadButton() { return "ListItem[0]/ListItemBackgroundGradation/ContentDLButton"; }
    std::string ButtonLook() {
        SceneObject* button = S().Find(DownloadButton(), true);
        // With nullptr as the other branch the conditional yields a MaterialPtr by value, and
        // binding it to the const reference keeps that value alive to the end of the function.
        const MaterialPtr& material = button ? button->GetComponent<Renderer>()->GetSharedMaterial() : nullptr;
        return material ? material->name : "<none>";
    }
    // After a refused package: the alert without the popup, the controls back, the card still
    // offering the download, nothing in "Downlords", and the list still open.
    void ExpectRefusedAndNothingInstalled() {
        EXPECT_FALSE(Shown("AlertObject/DownloadPopup"));
        EXPECT_TRUE(Shown("Controller"));
        EXPECT_EQ(ButtonLook(), Scene()->mDownlordMaterial->name);
        // Polled because the files may be removed a little after the alert shows; the count is
        // printed if some remain.
        EXPECT_TRUE(RunUntilReal([this] { return DownlordsEntries() == 0; })) << DownlordsEntries();
        EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_CONTENT);
    }
    // Counts direct entries under whatever name, so partly installed leftovers count too.
    std::size_t DownlordsEntries() {
        std::size_t entries = 0;
        std::error_code ec;
        // With the error code a missing directory gives an empty range, hence 0, where the other
        // overload would throw.
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(mDataDir.Path() / "Downlords", ec)) ++entries;
        return entries;
    }
    // Counts the direct children of the alert parent, as Shown could not tell one popup from two.
    std::size_t Popups() {
        SceneObject* alerts = S().Find("AlertObject", true);
        std::size_t count = 0;
        if (alerts)
            for (std::size_t i = 0; i < alerts->GetChildCount(); ++i) count += alerts->GetChild(i)->GetName() == "DownloadPopup";
        return count;
    }
    // The fill is the bar's x scale. A missing bar gives -1, which no expected reading equals.
    float BarFill() {
        SceneObject* bar = S().Find("DownloadPopup/DownloadAlertBack/Canvas/ProgressBar", true);
        return bar ? bar->GetTransform().GetLocalScale().x : -1.0f;
    }
    std::string Percentage() { return Text("DownloadPopup/Percentage"); }

    test::FixedReplyServer held;

    // After a cancel: nothing on disk, the controls back, the card still offers the download.
    void ExpectNothingInstalled() {
        EXPECT_FALSE(Shown("AlertObject/DownloadPopup"));
        EXPECT_TRUE(Shown("Controller"));
        EXPECT_FALSE(Shown("AlertObject/DownloadAlert")) << "a cancel shows no alert";
        EXPECT_EQ(ButtonLook(), Scene()->mDownlordMaterial->name);
        EXPECT_FALSE(Shown("ListItem[0]/ListItemBackgroundGradation/DeleteButton"));
        // Waits for the count to reach zero, since cancelling returns before the cleanup need be
        // finished.
        EXPECT_TRUE(RunUntilReal([this] { return DownlordsEntries() == 0; })) << DownlordsEntries();
        EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_CONTENT);
    }
};

TEST_F(ContentDownloadTest, AZipPackageIsExtractedBesideItselfAndOpensInItsPlayer) {
    const fs::path zip = catalogueDir.Path() / "pkgs" / "show.zip";
    fs::create_directories(zip.parent_path());
    test::WriteZip(zip, {{"photos/", "", test::ZipEntry::Kind::Directory},
                         {"photos/a.jpg", std::string(5000, 'a')},
                         {"manifest.json", "{}"}});
    ServeChannel(nlohmann::json::array({Content("s1", "slideshow", "pkgs/show.zip")}));
    OpenList(Constants::SCENE_NAME_CONTENT);
    ASSERT_TRUE(Tap(DownloadButton()));
    EXPECT_EQ(Text("DownloadPopup/GameObject/ContentName"), "Content s1");
    ASSERT_TRUE(RunUntilReal([this] { return E().Scenes().CurrentName() == Constants::SCENE_NAME_SLIDESHOW_PLAYER; }));
    const fs::path dir = mDataDir.Path() / "Downlords" / "s1";
    EXPECT_EQ(AppObject::movieURL(), dir.string() + "/show");
    EXPECT_EQ(fs::file_size(dir / "show.zip"), fs::file_size(zip)) << "the zip is kept";
    EXPECT_EQ(fs::file_size(dir / "photos" / "a.jpg"), 5000u);
    EXPECT_TRUE(fs::exists(dir / "manifest.json"));
}

// One step of the progress test: the fraction handed to the scene, then the bar scale and the text
// expected for it.
struct Reading {
    float fraction;
    float fill;
    const char* text;
};

TEST_F(ContentDownloadTest, TheBarAndPercentageShowTheReading) {
    ServeChannel(nlohmann::json::array({Content("c1", "video", "pkgs/movie.mp4")}));
    catalogueDir.Write("pkgs/movie.mp4", "m");
    OpenList(Constants::SCENE_NAME_CONTENT);
    HoldTokens();  // the popup stays up at its first reading
    ASSERT_TRUE(Tap(DownloadButton()));
    EXPECT_EQ(BarFill(), 0.0001f) << "an empty bar";
    EXPECT_EQ(Percentage(), "0%");
    for (const Reading& r : {Reading{0.5f, 0.0001f, "0%"}, Reading{0.25f, 0.25f, "25%"}, Reading{0.75f, 0.75f, "75%"},
                             Reading{0.421f, 0.421f, "43%"}, Reading{0.001f, 0.001f, "1%"}, Reading{1.0f, 1.0f, "100%"},
                             Reading{0.49999f, 0.49999f, "50%"}}) {
        Scene()->ShowDownloadProgress(r.fraction);
        EXPECT_FLOAT_EQ(BarFill(), r.fill) << r.fraction;
        EXPECT_EQ(Percentage(), r.text) << r.fraction;
    }
}

TEST_F(ContentDownloadTest, ATokenThatNeverComesKeepsThePopupUntilCancelAndAPressThenStartsAnew) {
    catalogueDir.Write("pkgs/movie.mp4", test::MovieBytes(std::string(200000, 'm')));
    ServeChannel(nlohmann::json::array({Content("c1", "video", "pkgs/movie.mp4")}));
    OpenList(Constants::SCENE_NAME_CONTENT);
    HoldTokens();
    ASSERT_TRUE(Tap(DownloadButton()));
    ASSERT_TRUE(held.WaitUntilHeld(1));
    RunUntilReal([] { return false; }, 0.5);
    EXPECT_TRUE(Shown("AlertObject/DownloadPopup")) << "the popup waits for its user";
    EXPECT_EQ(Percentage(), "0%");
    EXPECT_FALSE(Shown("Controller"));
    EXPECT_FALSE(Shown("AlertObject/DownloadAlert"));
    ASSERT_TRUE(Tap("AlertObject/DownloadPopup/DownloarCancelButton"));
    ExpectNothingInstalled();

    // A new press asks for a new token, which now comes.
    MendTokens();
    ASSERT_TRUE(Tap(DownloadButton()));
    ASSERT_TRUE(RunUntilReal([this] { return E().Scenes().CurrentName() == Constants::SCENE_NAME_MOVIE_PLAYER; }));
    EXPECT_EQ(AppObject::movieURL(), "file://" + (mDataDir.Path() / "Downlords" / "c1" / "movie.mp4").string());
    held.Release();
}

// A token request that fails ends the download at once: the popup goes, the download alert
// says so, the controls come back and nothing is installed; a press then starts anew.
TEST_F(ContentDownloadTest, AFailedTokenRequestShowsTheDownloadAlertAndInstallsNothing) {
    catalogueDir.Write("pkgs/movie.mp4", test::MovieBytes(std::string(200000, 'm')));
    ServeChannel(nlohmann::json::array({Content("c1", "video", "pkgs/movie.mp4")}));
    OpenList(Constants::SCENE_NAME_CONTENT);
    // A loopback port where nothing listens any more.
    std::string closedUrl;
    {
        test::FixedReplyServer gone;
        closedUrl = gone.BaseUrl();
    }
    const struct {
        const char* label;
        std::function<void()> breakTokens;
        const char* logged;
    } cases[] = {
        {"the server refuses the application key", [this] { BreakTokens(); }, "401"},
        {"no server answers", [&closedUrl, this] { CatalogueManager::SetSettings(BackendConfig{closedUrl, server.AppKey()}); },
         "no download token"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.breakTokens();
        Log::ClearHistory();
        ASSERT_TRUE(Tap(DownloadButton()));
        ASSERT_TRUE(RunUntilReal([this] { return Shown("AlertObject/DownloadAlert"); })) << "Percentage " << Percentage();
        EXPECT_TRUE(Log::Contains("no download token")) << "the reason is logged";
        EXPECT_TRUE(Log::Contains(c.logged));
        EXPECT_EQ(Scene()->RunningTaskCount("StartDownload"), 0u);
        ExpectRefusedAndNothingInstalled();
        EXPECT_FALSE(Shown("ListItem[0]/ListItemBackgroundGradation/DeleteButton"));
        ASSERT_TRUE(Tap("AlertObject/DownloadAlert/CloseButton"));
        EXPECT_FALSE(Shown("AlertObject/DownloadAlert"));
    }

    MendTokens();
    ASSERT_TRUE(Tap(DownloadButton()));
    ASSERT_TRUE(RunUntilReal([this] { return E().Scenes().CurrentName() == Constants::SCENE_NAME_MOVIE_PLAYER; }));
    EXPECT_EQ(AppObject::movieURL(), "file://" + (mDataDir.Path() / "Downlords" / "c1" / "movie.mp4").string());
}

TEST_F(ContentDownloadTest, ACancelWhileTheBodyStreamsLeavesNothingAndAPressStartsAnew) {
    test::SlowBodyServer slow;  // a body of 32 MB that trickles
    // A full URL sends the download to the slow server, while the list itself still comes from the
    // real one.
    ServeChannel(nlohmann::json::array({Content("c1", "video", slow.BaseUrl() + "endless")}));
    OpenList(Constants::SCENE_NAME_CONTENT);
    // The second round shows that a cancelled install blocks neither a new press nor its progress.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Cleared before each press; otherwise the flag left by the first round would satisfy the
        // last check of the second at once.
        slow.Stopped = false;
        ASSERT_TRUE(Tap(DownloadButton()));
        // Because of the rounding up, "1%" may stand for almost nothing. Any later text means a
        // fraction above 0.01, which the bar check below relies on.
        ASSERT_TRUE(RunUntilReal([this] { return Percentage() != "0%" && Percentage() != "1%"; }))
            << "the download never showed progress";
        EXPECT_GT(BarFill(), 0.01f);
        ASSERT_TRUE(Tap("AlertObject/DownloadPopup/DownloarCancelButton"));
        ExpectNothingInstalled();
        EXPECT_TRUE(RunUntilReal([&slow] { return slow.Stopped.load(); })) << "the transfer went on";
    }
}

TEST_F(ContentDownloadTest, AZipWithAnEntryNamedLikeThePackageIsRefused) {
    const fs::path zip = catalogueDir.Path() / "pkgs" / "show.zip";
    fs::create_directories(zip.parent_path());
    // The package is stored as "show.zip" in the content's directory, so extracting the second
    // entry would write over the zip that is being read.
    test::WriteZip(zip, {{"a.jpg", "a"}, {"show.zip", "not the package"}});
    ServeChannel(nlohmann::json::array({Content("s1", "slideshow", "pkgs/show.zip")}));
    OpenList(Constants::SCENE_NAME_CONTENT);
    ASSERT_TRUE(Tap(DownloadButton()));
    ASSERT_TRUE(RunUntilReal([this] { return Shown("AlertObject/DownloadAlert"); }));
    EXPECT_TRUE(Log::Contains("refused entry \"show.zip\": it has the name of the package itself"));
    ExpectRefusedAndNothingInstalled();
}

// A package that breaks a package rule ends in the download alert like any failed download,
// the card still offering the download.
TEST_F(ContentDownloadTest, PackagesThatBreakAPackageRuleEndInTheDownloadAlert) {
    // The first package has two entries that would become one file on a file system that ignores
    // case. The second holds 16 << 20 = 16,777,216 zero bytes in a single entry.
    const struct {
        const char* label;
        std::vector<test::ZipEntry> entries;
    } cases[] = {
        {"names that differ only in case", {{"show/Slideshow.json", "{}"}, {"show/A.jpg", "a"}, {"show/a.jpg", "b"}}},
        {"a zip bomb", {{"show/Slideshow.json", "{}"}, {"show/zeros.bin", std::string(16u << 20, '\0')}}},
    };
    const fs::path zip = catalogueDir.Path() / "pkgs" / "show.zip";
    fs::create_directories(zip.parent_path());
    ServeChannel(nlohmann::json::array({Content("s1", "slideshow", "pkgs/show.zip")}));
    OpenList(Constants::SCENE_NAME_CONTENT);
    // The list is opened once and the zip is rewritten in place for each case; the served record
    // names the same path throughout, so no reload is needed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::WriteZip(zip, c.entries);
        ASSERT_TRUE(Tap(DownloadButton()));
        ASSERT_TRUE(RunUntilReal([this] { return Shown("AlertObject/DownloadAlert"); }));
        ExpectRefusedAndNothingInstalled();
        // The alert must be closed before the next round, or the wait for it would succeed at once
        // on the old one.
        ASSERT_TRUE(Tap("AlertObject/DownloadAlert/CloseButton"));
    }
}

TEST_F(ContentDownloadTest, APressWhileAnInstallRunsDoesNothing) {
    catalogueDir.Write("pkgs/movie.mp4", "m");
    ServeChannel(nlohmann::json::array({Content("c1", "video", "pkgs/movie.mp4")}));
    OpenList(Constants::SCENE_NAME_CONTENT);
    HoldTokens();
    ASSERT_TRUE(Tap(DownloadButton()));
    ASSERT_EQ(Popups(), 1u);
    // The card beside the popup can still be gazed at: its buttons act as nothing.
    SceneObject* button = S().Find(DownloadButton(), true);
    for (int press = 0; press < 3; ++press) {
        Scene()->ContentDLButton_Click(button);
        RunFrames(2);
    }
    EXPECT_EQ(Popups(), 1u);
    EXPECT_EQ(Scene()->RunningTaskCount("StartDownload"), 1u);
    EXPECT_FALSE(Log::Contains("already running")) << "a second install was attempted";
    ASSERT_TRUE(Tap("AlertObject/DownloadPopup/DownloarCancelButton"));
    ExpectNothingInstalled();
}

}  // namespace
}  // namespace vr360
