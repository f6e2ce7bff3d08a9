// The content list against the real vr360-server: which buttons a card shows, what each button
// hands the players, delete with its confirmation, the page kept across a player, the back key,
// and the ids that cannot become paths.

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "core/Constants.h"
#include "engine/Log.h"
#include "engine/render/Renderer.h"
#include "engine/text/TextMesh.h"
#include "ListSceneTestSupport.h"
#include "catalogue/ContentListScene.h"
#include "support/MediaFiles.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

// Opens the content list of channel 7 with made-up records and checks three things: what each card
// offers, what a tap leaves in AppObject for the next scene, and what remains on disk under
// "Downlords". ServeChannel has to run before OpenList, because the scene takes its channel from
// AppObject and requests that channel's contents. Directories that stand for installed contents
// are also made before opening, as the cards read them while they are built. Downloads and
// removals go on after the tap that starts them, so their results are awaited with RunUntilReal.
class ContentListTest : public test::ListSceneTest {
protected:
    // A URL that is not wanted is left out of the record altogether rather than sent empty, and
    // this is what decides which buttons a card gets. All records share one disp_order, so tests
    // with several of them count on the list keeping the order of the array.
    static nlohmann::json Content(const std::string& id, const std::string& playType, bool stream, bool download,
                                  const std::string& package = "pkgs/movie.mp4") {
        nlohmann::json c = {{"content_id", id},         {"channel_id", "7"}, {"title", "Content " + id},
                            {"author", "Author " + id}, {"summary", "About " + id}, {"play_type", playType},
                            {"container", "box"},       {"disp_order", "1"}};
        // Relative on purpose: the server turns it into a full address, so c1 arrives as its base
        // URL followed by files/streams/c1.mp4.
        if (stream) c["streaming_url"] = "streams/" + id + ".mp4";
        if (download) c["download_url"] = package;
        return c;
    }
    // Channel 7 with `contents`, selected as the channel list would.
    void ServeChannel(nlohmann::json contents) {
        // The id here and the one in the selected channel below must both be 7, otherwise the
        // scene would ask for a channel without these contents.
        Serve({{"channels", nlohmann::json::array({Channel(7, std::move(contents))})}});
        auto channel = std::make_shared<ChannelDto>();
        channel->SetChannelID("7");
        channel->SetTitle("Channel 7");
        AppObject::selectedChannelDto() = channel;
    }
    // An empty directory named after the content id is enough for the list to count the content as
    // installed; no package has to be inside. Returns the path so that a test can add files or
    // build the expected URL.
    fs::path Installed(const std::string& id) {
        const fs::path dir = mDataDir.Path() / "Downlords" / id;
        fs::create_directories(dir);
        return dir;
    }
    ContentListScene* Scene() { return S().FindComponent<ContentListScene>(); }
    std::size_t DownlordsEntries() {
        std::size_t entries = 0;
        std::error_code ec;
        // With an error code the iterator of a missing directory is simply at its end, so
        // "Downlords" not existing yet counts as 0 entries instead of throwing. Entries are
        // counted at the top level, hidden names included.
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(mDataDir.Path() / "Downlords", ec)) ++entries;
        return entries;
    }
    // The index is the card's place on the current page, not in the whole list.
    std::string Card(int index, const std::string& part) {
        return "ListItem[" + std::to_string(index) + "]/ListItemBackgroundGradation/" + part;
    }
    // The look of a card's download button: the name of the material it draws (the gaze tint
    // draws a copy of the material it was given, under the same name).
    std::string DownloadButtonMaterial(int index) {
        SceneObject* button = S().Find(Card(index, "ContentDLButton"), true);
        const MaterialPtr& material = button ? button->GetComponent<Renderer>()->GetSharedMaterial() : nullptr;
        return material ? material->name : "<none>";
    }
    // Both looks are taken from the open scene's component, so they can be asked for after
    // OpenList and not before.
    std::string PlayLook() { return Scene()->mPlayMaterial->name; }
    std::string DownloadLook() { return Scene()->mDownlordMaterial->name; }
};

struct ButtonCase {
    const char* name;
    const char* playType;
    // The state going in: which URLs the record carries, and whether its directory exists on disk.
    // The two are independent, so a content can be installed without having a download URL.
    bool stream, download, installed;
    bool streamShown, downloadShown, deleteShown;
    const char* tap;       // the button tapped ("" for none)
    const char* scene;     // the scene then current
    const char* movieUrl;  // "<stream>" for the content's streaming URL, "<dir>/..." under its directory
    // Last and with a default, so that rows about a plain video can leave it out.
    const char* package = "pkgs/movie.mp4";
};
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class ContentButtonTest : public ContentListTest, public ::testing::WithParamInterface<ButtonCase> {};

// Runs one row from record to player: build the record and directory, open the list, compare the
// buttons, their look and their row, then tap and compare the scene and the movie URL. A row
// without a tap stops after the buttons.
TEST_P(ContentButtonTest, ShowsTheButtonsOfTheRecordAndHandsThePlayerWhatToOpen) {
    const ButtonCase& c = GetParam();
    ServeChannel(nlohmann::json::array({Content("c1", c.playType, c.stream, c.download, c.package)}));
    fs::path dir;
    // Before OpenList, since the card chooses between its play and download look while it is
    // built.
    if (c.installed) dir = Installed("c1");
    OpenList(Constants::SCENE_NAME_CONTENT);
    ASSERT_EQ(CardCount(), 1u);
    EXPECT_EQ(Shown(Card(0, "StreamingPlayButton")), c.streamShown);
    EXPECT_EQ(Shown(Card(0, "ContentDLButton")), c.downloadShown);
    EXPECT_EQ(Shown(Card(0, "DeleteButton")), c.deleteShown);
    if (c.downloadShown) {
        // The same button serves both purposes, so its material and its label have to switch
        // together.
        EXPECT_EQ(DownloadButtonMaterial(0), c.installed ? PlayLook() : DownloadLook());
        EXPECT_EQ(S().Find(Card(0, "ContentDLButton/Label"))->GetComponent<TextMesh>()->GetText(),
                  c.installed ? "Play" : "Download");
    }
    // Whichever buttons show stand as one row centred under the card's picture.
    float sum = 0.0f;
    int shown = 0;
    // Adds up the x of the visible buttons. In a centred, evenly spaced row their mean is the
    // centre, whether one, two or three show: places at -1, 0 and 1 give 0, and so do places at
    // -0.5 and 0.5.
    for (const char* part : {"StreamingPlayButton", "ContentDLButton", "DeleteButton"}) {
        if (!Shown(Card(0, part))) continue;
        sum += S().Find(Card(0, part))->GetTransform().GetLocalPosition().x;
        ++shown;
    }
    // The row with neither URL shows no button, and the mean would then divide by zero.
    if (shown > 0) {
        EXPECT_NEAR(sum / shown, S().Find(Card(0, "Thumbnail"))->GetTransform().GetLocalPosition().x, 1e-4f);
    }
    // Two rows end here. One has nothing to tap, and in the other a tap would start a download,
    // which has tests of its own.
    if (*c.tap == '\0') return;
    ASSERT_TRUE(Tap(Card(0, c.tap)));
    EXPECT_EQ(E().Scenes().CurrentName(), c.scene);
    const std::string expected = c.movieUrl;
    if (expected.empty()) {
        // An empty expectation means the URL must be unset, not merely empty. The value after the
        // stream operator is read when the check fails, which is when there is one.
        EXPECT_FALSE(AppObject::movieURL().has_value()) << *AppObject::movieURL();
    } else if (expected == "<stream>") {
        // Stops the test on a null selection, which the next line would dereference.
        ASSERT_NE(AppObject::selectedContentDto(), nullptr);
        EXPECT_EQ(AppObject::movieURL(), AppObject::selectedContentDto()->StreamingURL());
        EXPECT_EQ(AppObject::movieURL(), server.BaseUrl() + "files/streams/c1.mp4");
    } else {
        std::string want = expected;
        want.replace(want.find("<dir>"), 5, dir.string());
        EXPECT_EQ(AppObject::movieURL(), want);
    }
}

// An installed video is handed over as a file URL with its file name. A slideshow or a picture
// tour gets a plain path with the package extension dropped, so pkgs/tour.zip becomes <dir>/tour.
// StreamOnly has a directory on disk but no download URL, and so shows neither play nor delete for
// it. A play type that is not known stays on the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentButtonTest,
    ::testing::Values(
        ButtonCase{"Neither", "video", false, false, false, false, false, false, "", "", ""},
        ButtonCase{"StreamOnly", "video", true, false, true, true, false, false, "StreamingPlayButton", "MoviePlayer",
                   "<stream>"},
        ButtonCase{"DownloadNotInstalled", "video", false, true, false, false, true, false, "", "", ""},
        ButtonCase{"DownloadInstalledVideo", "video", false, true, true, false, true, true, "ContentDLButton",
                   "MoviePlayer", "file://<dir>/movie.mp4"},
        ButtonCase{"BothNotInstalled", "video", true, true, false, true, true, false, "StreamingPlayButton",
                   "MoviePlayer", "<stream>"},
        ButtonCase{"BothInstalled", "video", true, true, true, true, true, true, "ContentDLButton", "MoviePlayer",
                   "file://<dir>/movie.mp4"},
        ButtonCase{"NonVideoStreamOnlySelects", "slideshow", true, false, false, true, false, false,
                   "StreamingPlayButton", "ContentList", ""},
        ButtonCase{"InstalledSlideshow", "slideshow", false, true, true, false, true, true, "ContentDLButton",
                   "SlideshowPlayer", "<dir>/tour", "pkgs/tour.zip"},
        ButtonCase{"InstalledTour", "picture", false, true, true, false, true, true, "ContentDLButton",
                   "VirtualTourPlayer", "<dir>/tour", "pkgs/tour.zip"},
        ButtonCase{"UnknownPlayTypeDoesNothing", "audio", false, true, true, false, true, true, "ContentDLButton",
                   "ContentList", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContentListTest, InstalledVideoPlaysWithoutNetwork) {
    ServeChannel(nlohmann::json::array({Content("c1", "video", true, true)}));
    const fs::path dir = Installed("c1");
    OpenList(Constants::SCENE_NAME_CONTENT);
    // Off after the list is in, so the tap alone has to manage without network. The record has a
    // streaming URL too, but the installed copy must be the one played.
    SetNetwork(false);
    ASSERT_TRUE(Tap(Card(0, "ContentDLButton")));
    EXPECT_EQ(E().Scenes().CurrentName(), "MoviePlayer");
    EXPECT_EQ(AppObject::movieURL(), "file://" + dir.string() + "/movie.mp4");
    EXPECT_TRUE(Log::Contains("Description channel_id :7")) << "the record's description is logged";
}

TEST_F(ContentListTest, AnUninstalledContentIsInstalledWithThePopupAndThenPlays) {
    // Content of a known size, so that the installed file can be compared by length at the end.
    const std::string movie = test::MovieBytes(std::string(300000, 'm'));
    catalogueDir.Write("pkgs/movie.mp4", movie);
    ServeChannel(nlohmann::json::array({Content("c1", "video", false, true)}));
    OpenList(Constants::SCENE_NAME_CONTENT);
    ASSERT_TRUE(Tap(Card(0, "ContentDLButton")));
    // The popup is up and the controls are hidden as soon as the tap is handled, before any of the
    // download has to arrive.
    EXPECT_TRUE(Shown("AlertObject/DownloadPopup"));
    EXPECT_EQ(Text("DownloadPopup/GameObject/ContentName"), "Content c1");
    EXPECT_FALSE(Shown("Controller")) << "the controls stay usable during the download";
    ASSERT_TRUE(RunUntilReal([this] { return E().Scenes().CurrentName() == "MoviePlayer"; }));
    const fs::path file = mDataDir.Path() / "Downlords" / "c1" / "movie.mp4";
    EXPECT_EQ(AppObject::movieURL(), "file://" + file.string());
    EXPECT_EQ(fs::file_size(file), movie.size());
}

TEST_F(ContentListTest, AFailedDownloadShowsTheDownloadAlertAndLeavesNothingInstalled) {
    // The record names a package that was not written to the catalogue directory, so the list
    // loads normally and the download itself is what fails.
    ServeChannel(nlohmann::json::array({Content("c1", "video", false, true, "pkgs/missing.mp4")}));
    OpenList(Constants::SCENE_NAME_CONTENT);
    ASSERT_TRUE(Tap(Card(0, "ContentDLButton")));
    ASSERT_TRUE(RunUntilReal([this] { return Shown("AlertObject/DownloadAlert"); }));
    EXPECT_FALSE(Shown("AlertObject/DownloadPopup"));
    EXPECT_TRUE(Shown("Controller"));
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_CONTENT);
    // The alert can appear before the cleanup on disk has finished, so the count is polled until
    // it reaches 0.
    EXPECT_TRUE(RunUntilReal([this] { return DownlordsEntries() == 0; })) << DownlordsEntries();
    ASSERT_TRUE(Tap("AlertObject/DownloadAlert/CloseButton"));
    EXPECT_FALSE(Shown("AlertObject/DownloadAlert"));
    // Without network the network alert instead, and nothing is asked.
    SetNetwork(false);
    // The second tap also shows that the failed download left the button in working order. The
    // network check comes before the popup, so the controls are not taken away.
    ASSERT_TRUE(Tap(Card(0, "ContentDLButton")));
    EXPECT_TRUE(Shown("AlertObject/NetworkAlert"));
    EXPECT_FALSE(Shown("AlertObject/DownloadPopup"));
    EXPECT_TRUE(Shown("Controller"));
}

TEST_F(ContentListTest, ACancelledDownloadLeavesNothingAndGivesTheControlsBack) {
    catalogueDir.Write("pkgs/movie.mp4", std::string(300000, 'm'));
    ServeChannel(nlohmann::json::array({Content("c1", "video", false, true)}));
    OpenList(Constants::SCENE_NAME_CONTENT);
    ASSERT_TRUE(Tap(Card(0, "ContentDLButton")));
    ASSERT_TRUE(Tap("AlertObject/DownloadPopup/DownloarCancelButton"));
    EXPECT_FALSE(Shown("AlertObject/DownloadPopup"));
    EXPECT_TRUE(Shown("Controller"));
    // The condition is never true, so this just lets the app run for the whole time limit. A
    // download that went on after the cancel would get its chance to open the player before the
    // scene is checked.
    RunUntilReal([] { return false; }, 0.5);
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_CONTENT);
    EXPECT_TRUE(RunUntilReal([this] { return DownlordsEntries() == 0; })) << DownlordsEntries();
}

// Unlike an installed video, a stream needs the network at the tap. The URL must stay unset,
// because the check comes before anything is handed to the player.
TEST_F(ContentListTest, StreamingWithoutNetworkShowsTheNetworkAlert) {
    ServeChannel(nlohmann::json::array({Content("c1", "video", true, false)}));
    OpenList(Constants::SCENE_NAME_CONTENT);
    SetNetwork(false);
    ASSERT_TRUE(Tap(Card(0, "StreamingPlayButton")));
    EXPECT_TRUE(Shown("AlertObject/NetworkAlert"));
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_CONTENT);
    EXPECT_FALSE(AppObject::movieURL().has_value());
}

TEST_F(ContentListTest, DeleteAsksFirstCancelKeepsAndOkRemovesTheContent) {
    ServeChannel(nlohmann::json::array({Content("c0", "video", false, true), Content("c1", "video", false, true)}));
    Installed("c0");
    const fs::path dir = Installed("c1");
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // list opens. A file inside also means that the removal has to deal with a directory that is
    // not empty.
    std::ofstream(dir / "movie.mp4") << "bytes";
    OpenList(Constants::SCENE_NAME_CONTENT);
    ASSERT_TRUE(Tap(Card(1, "DeleteButton")));
    ASSERT_TRUE(Shown("AlertObject/DeleteAlert"));
    // Cancel must leave both the files and the card as they were, which is why the same card can
    // be asked to delete again below.
    ASSERT_TRUE(Tap("AlertObject/DeleteAlert/CancelButton"));
    EXPECT_FALSE(Shown("AlertObject/DeleteAlert"));
    EXPECT_TRUE(fs::exists(dir / "movie.mp4"));
    EXPECT_EQ(DownloadButtonMaterial(1), PlayLook());

    ASSERT_TRUE(Tap(Card(1, "DeleteButton")));
    ASSERT_TRUE(Tap("AlertObject/DeleteAlert/OKButton"));
    EXPECT_FALSE(Shown("AlertObject/DeleteAlert"));
    // Checked straight after the tap, without waiting: the directory is moved to another name
    // first and removed afterwards, so the content stops counting as installed at once.
    EXPECT_FALSE(fs::exists(dir)) << "still counts as installed";
    EXPECT_EQ(DownloadButtonMaterial(1), DownloadLook());
    EXPECT_FALSE(Shown(Card(1, "DeleteButton")));
    // The other card, built later on the page, is untouched.
    EXPECT_TRUE(fs::exists(mDataDir.Path() / "Downlords" / "c0"));
    // The alert has to remember which card opened it. Acting on the card built last or on the
    // first one found would change this one.
    EXPECT_EQ(DownloadButtonMaterial(0), PlayLook());
    EXPECT_TRUE(Shown(Card(0, "DeleteButton")));
    // Nothing is left in "Downlords" under another name either, once the removal has run.
    EXPECT_TRUE(RunUntilReal([this] { return DownlordsEntries() == 1; })) << DownlordsEntries();
}

TEST_F(ContentListTest, WhatADeleteLeftHalfRemovedGoesWhenTheListOpens) {
    ServeChannel(nlohmann::json::array({Content("c1", "video", false, true)}));
    // The name is the one a delete gives a directory it has moved aside. The subdirectory with a
    // file in it means that the cleanup must be recursive.
    fs::create_directories(mDataDir.Path() / "Downlords" / ".removing-c1-0a1b2c3d" / "tour");
    std::ofstream(mDataDir.Path() / "Downlords" / ".removing-c1-0a1b2c3d" / "tour" / "a.jpg") << "half";
    OpenList(Constants::SCENE_NAME_CONTENT);
    EXPECT_FALSE(Shown(Card(0, "DeleteButton"))) << "a half-removed content counts as installed";
    // The cleanup starts with the scene but need not be finished when the list is in, so it is
    // polled.
    EXPECT_TRUE(RunUntilReal([this] { return DownlordsEntries() == 0; }));
}

// A directory is renamed through write permission on its parent, so taking that from "Downlords"
// makes the move fail while the content can still be read. The card must then go on saying what is
// true on disk: still installed, still playable, still deletable.
TEST_F(ContentListTest, ADeleteThatCannotMoveTheDirectoryKeepsThePlayLook) {
    ServeChannel(nlohmann::json::array({Content("c1", "video", false, true)}));
    const fs::path dir = Installed("c1");
    OpenList(Constants::SCENE_NAME_CONTENT);
    ASSERT_TRUE(Tap(Card(0, "DeleteButton")));
    // "Downlords" made read-only: the content's directory cannot be moved aside.
    fs::permissions(mDataDir.Path() / "Downlords", fs::perms::owner_read | fs::perms::owner_exec);
    ASSERT_TRUE(Tap("AlertObject/DeleteAlert/OKButton"));
    // Given back straight after the tap, ahead of the skip and the checks, so that the temporary
    // data directory can be removed however they turn out.
    fs::permissions(mDataDir.Path() / "Downlords", fs::perms::owner_all);
    // Root may rename in spite of the missing permission, so the delete succeeds there and the
    // checks below would not apply.
    if (geteuid() == 0) GTEST_SKIP() << "root ignores the permission";
    EXPECT_TRUE(fs::exists(dir));
    EXPECT_EQ(DownloadButtonMaterial(0), PlayLook());
    EXPECT_TRUE(Shown(Card(0, "DeleteButton")));
    EXPECT_TRUE(Log::Contains("ContentList: cannot delete"));
}

TEST_F(ContentListTest, AContentIdThatIsNoSafeNameOffersNoDownloadPlayOrDelete) {
    // Used as a directory name, ".." would lead out of "Downlords" to its parent, and "a/b" would
    // lead into the directory of the content "a".
    ServeChannel(nlohmann::json::array({Content("..", "video", true, true), Content("a/b", "video", false, true)}));
    Installed("a");  // "Downlords/a/b" must not count as installed either
    fs::create_directories(mDataDir.Path() / "Downlords" / "a" / "b");
    OpenList(Constants::SCENE_NAME_CONTENT);
    ASSERT_EQ(CardCount(), 2u);
    // Streaming takes its address from the record and builds no path from the id, so it stays on
    // offer.
    EXPECT_TRUE(Shown(Card(0, "StreamingPlayButton")));
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(Shown(Card(i, "ContentDLButton"))) << i;
        EXPECT_FALSE(Shown(Card(i, "DeleteButton"))) << i;
    }
    EXPECT_TRUE(Log::Contains("ContentList: no download, play or delete for the content id \"..\""));
    // Even called directly, the play path is refused.
    Scene()->ContentDLButton_Click(S().Find(Card(1, "ContentDLButton"), true));
    RunFrames(1);
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_CONTENT);
    EXPECT_FALSE(AppObject::movieURL().has_value());
}

// The last part of "pkgs/.." is "..", which joined to the content's directory would name
// "Downlords" itself. The id is valid and the directory exists, so the play button is offered, and
// the refusal has to come when the package name is read.
TEST_F(ContentListTest, APackageNameThatIsNoFileNameOpensNothing) {
    ServeChannel(nlohmann::json::array({Content("c1", "slideshow", false, true, "pkgs/..")}));
    Installed("c1");
    OpenList(Constants::SCENE_NAME_CONTENT);
    ASSERT_TRUE(Tap(Card(0, "ContentDLButton")));
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_CONTENT);
    EXPECT_FALSE(AppObject::movieURL().has_value()) << *AppObject::movieURL();
    EXPECT_TRUE(Log::Contains("ContentList: the package name of")) << "no log line";
}

TEST_F(ContentListTest, AChannelIdThatIsNoDecimalIntegerGetsTheReloadAlertAndNoRequest) {
    ServeChannel(nlohmann::json::array({Content("c1", "video", true, true)}));
    // Replaces the id that ServeChannel set. A parser that stops at the first non-digit would read
    // "7x" as 7 and load the real channel, so the whole text has to be checked.
    AppObject::selectedChannelDto()->SetChannelID("7x");
    OpenList(Constants::SCENE_NAME_CONTENT);
    EXPECT_TRUE(Shown("AlertObject/ReloadAlert"));
    EXPECT_EQ(CardCount(), 0u);
    // The server's stderr carries its request lines, so the missing text shows that the id was
    // refused before anything was sent.
    EXPECT_EQ(server.StderrText().find("GET /api/contents"), std::string::npos) << server.StderrText();
}

TEST_F(ContentListTest, TheChannelTitleHeadsTheListAndALongOneIsWrapped) {
    ServeChannel(nlohmann::json::array({Content("c1", "video", true, true)}));
    // A single word of 300 letters offers no space to break at, so it has to be cut inside the
    // word.
    AppObject::selectedChannelDto()->SetTitle(std::string(300, 'W'));
    OpenList(Constants::SCENE_NAME_CONTENT);
    const std::string title = Text("PageTitleText");
    // Sizes are in bytes, and the ellipsis alone takes 3 of them in UTF-8, so a shorter result
    // means that more than 3 letters were dropped.
    EXPECT_LT(title.size(), 300u);
    EXPECT_NE(title.find("\u2026"), std::string::npos) << title;

    // Words: the title keeps to its one line, cut where it overflows.
    std::string words;
    // 30 times 17 characters, 510 in all, with spaces where a wrapping title would start a new
    // line.
    for (int i = 0; i < 30; ++i) words += "Around the world ";
    AppObject::selectedChannelDto()->SetTitle(words);
    // Opened again because the title text is set while the scene opens.
    OpenList(Constants::SCENE_NAME_CONTENT);
    const std::string wordTitle = Text("PageTitleText");
    EXPECT_EQ(wordTitle.find('\n'), std::string::npos) << wordTitle;
    // A reverse search limited to position 0 is a test for the beginning: the cut must fall at the
    // end and leave the first words whole.
    EXPECT_EQ(wordTitle.rfind("Around the world", 0), 0u) << wordTitle;
    EXPECT_NE(wordTitle.find("\u2026"), std::string::npos) << wordTitle;
}

TEST_F(ContentListTest, ThePageIsKeptAcrossAPlayerAndResetByThePreviousSceneButton) {
    nlohmann::json contents = nlohmann::json::array();
    // Six contents make two pages, c0 to c3 and then c4 and c5, so card 1 on page 2 is c5.
    for (int i = 0; i < 6; ++i) contents.push_back(Content("c" + std::to_string(i), "video", true, false));
    ServeChannel(contents);
    OpenList(Constants::SCENE_NAME_CONTENT);
    ASSERT_TRUE(Tap("NextBtn"));
    ASSERT_EQ(Text("PageText"), "2 / 2");
    ASSERT_TRUE(Tap(Card(1, "StreamingPlayButton")));
    ASSERT_EQ(E().Scenes().CurrentName(), "MoviePlayer");
    EXPECT_EQ(AppObject::selectedContentDto()->ContentID(), "c5");
    OpenList(Constants::SCENE_NAME_CONTENT);  // the player's way back
    EXPECT_EQ(Text("PageText"), "2 / 2");
    ASSERT_TRUE(Tap("PreviousSceneBtn"));
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_CHANNEL);
    // Going back to the channels ends the visit to this one, so page and selection are cleared;
    // otherwise another channel would open on page 2. A trip to the player keeps them.
    EXPECT_EQ(AppObject::contentCurrentPageNo(), 1);
    EXPECT_EQ(AppObject::selectedContentDto(), nullptr);
}

// A channel whose content list reply is over 20 MiB (past the 16 MiB of other replies) opens
// with every content paged.
TEST_F(ContentListTest, AChannelWithAListReplyOfTwentyMebibytesOpens) {
    // The summaries alone come to 8000 times 2600, which is 20,800,000 bytes, just short of the
    // 20,971,520 of 20 MiB. The other fields of each record carry the reply over that line.
    constexpr std::size_t kContents = 8000;
    nlohmann::json contents = nlohmann::json::array();
    for (std::size_t i = 0; i < kContents; ++i) {
        nlohmann::json c = Content("c" + std::to_string(i), "video", true, false);
        c["summary"] = std::string(2600, 's');
        contents.push_back(std::move(c));
    }
    // Guards the premise: if the records became smaller, the test would still pass without
    // reaching the size it is about.
    ASSERT_GT(contents.dump().size(), std::size_t{20} << 20);
    ServeChannel(contents);
    OpenList(Constants::SCENE_NAME_CONTENT);
    // Measured from the full first page rather than written down, so the expected page count
    // follows the layout.
    const std::size_t perPage = CardCount();
    ASSERT_GT(perPage, 0u) << "the list could not be loaded";
    // Whole-number division rounded up: with 4 cards a page, (8000 + 3) / 4 gives 2000.
    EXPECT_EQ(Text("PageText"), "1 / " + std::to_string((kContents + perPage - 1) / perPage));
    EXPECT_FALSE(Log::Contains("larger than"));
}

TEST_F(ContentListTest, TheBackKeyHeldReturnsToTheChannelListOnceOnPageOne) {
    nlohmann::json contents = nlohmann::json::array();
    for (int i = 0; i < 6; ++i) contents.push_back(Content("c" + std::to_string(i), "video", true, false));
    ServeChannel(contents);
    OpenList(Constants::SCENE_NAME_CONTENT);
    // Leaves page 1 first, so that the reset to 1 can be seen.
    ASSERT_TRUE(Tap("NextBtn"));
    HoldBackKey(6);
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_CHANNEL);
    EXPECT_EQ(AppObject::contentCurrentPageNo(), 1);
    // The channel list answers the back key as well, by going to the menu. The extra frames show
    // that a press already used here does not carry on to it.
    RunFrames(30);
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_CHANNEL) << "one press left two scenes";
}

TEST_F(ContentListTest, TheBackButtonGoesToTheMenuWithBothPagesReset) {
    ServeChannel(nlohmann::json::array({Content("c1", "video", true, false)}));
    // Set by hand as if the user had come from page 2 of the channels. Going to the menu ends the
    // whole visit, so the page of the other list has to be reset too.
    AppObject::channelCurrentPageNo() = 2;
    OpenList(Constants::SCENE_NAME_CONTENT);
    ASSERT_TRUE(Tap("BackBtn"));
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_MENU);
    EXPECT_EQ(AppObject::channelCurrentPageNo(), 1);
    EXPECT_EQ(AppObject::contentCurrentPageNo(), 1);
}

}  // namespace
}  // namespace vr360
