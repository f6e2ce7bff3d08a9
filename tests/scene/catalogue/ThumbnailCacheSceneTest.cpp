// Thumbnails of the channel cards from the real vr360-server: downloaded once, cached under a
// name of their own, read from the cache without a request the next time, and never cached
// when the reply is no picture. The pages beside the one shown are prepared ahead, so an
// arrow shows the new page's pictures in the frame it acts in; pictures go up one a frame, at
// the size a card needs.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "catalogue/BaseListItem.h"
#include "catalogue/ThumbnailShelf.h"
#include "core/Constants.h"
#include "engine/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "ListSceneTestSupport.h"
#include "support/PictureBombs.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

class ThumbnailSceneTest : public test::ListSceneTest {
protected:
    void ServeThumbnails(const std::vector<std::string>& urls) {
        nlohmann::json list = nlohmann::json::array();
        for (std::size_t i = 0; i < urls.size(); ++i) {
            nlohmann::json channel = Channel(static_cast<int>(i) + 1);
            channel["thumbnail_url"] = urls[i];
            list.push_back(channel);
        }
        Serve({{"channels", list}});
    }
    // Opens the channel list and waits until every card's thumbnail work has ended.
    void OpenAndWaitForThumbnails() {
        OpenList(Constants::SCENE_NAME_CHANNEL);
        ASSERT_TRUE(RunUntilReal([this] {
            for (BaseListItem* item : S().FindComponents<BaseListItem>()) {
                if (!item->HasStarted() || item->RunningTaskCount() > 0) return false;
            }
            return true;
        }));
    }
    // The colour in the middle of the card's thumbnail texture; none when it shows no picture.
    std::optional<glm::ivec3> ThumbnailColour(int card) {
        SceneObject* thumbnail = S().Find("ListItem[" + std::to_string(card) + "]/ListItemBackgroundGradation/Thumbnail");
        auto* item = thumbnail ? thumbnail->GetParent()->GetParent()->GetComponent<BaseListItem>() : nullptr;
        if (!item || !item->HasThumbnailPicture()) return std::nullopt;
        const PixelImage& image = thumbnail->GetComponent<Renderer>()->GetSharedMaterial()->GetMainTexture()->CpuImage();
        if (image.IsEmpty()) return std::nullopt;
        const std::uint8_t* p = image.Pixel(image.width / 2, image.height / 2);
        return glm::ivec3(p[0], p[1], p[2]);
    }
    std::size_t Requests(const std::string& path) {
        const std::string log = server.StderrText();
        const std::string line = "GET " + path + " ";
        std::size_t count = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
        return count;
    }
    std::vector<std::string> CacheFiles() {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(mDataDir.Path() / "Thumbnails", ec)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    void Reopen() {
        LoadAndRun(Constants::SCENE_NAME_MENU);
        OpenAndWaitForThumbnails();
    }
    // `count` channels, channel i with the picture "thumbs/c<i>.png" of its own colour.
    void ServeColouredChannels(int count, int width = 64, int height = 32) {
        std::vector<std::string> urls;
        for (int i = 1; i <= count; ++i) {
            urls.push_back("thumbs/c" + std::to_string(i) + ".png");
            WriteImage(urls.back(), Colour(i), width, height);
        }
        ServeThumbnails(urls);
    }
    static glm::u8vec3 Colour(int channel) {
        return {static_cast<std::uint8_t>(20 * channel), 90, static_cast<std::uint8_t>(250 - 20 * channel)};
    }
    ThumbnailShelf* Shelf() { return ThumbnailShelf::Of(S()); }
    // Runs until the shelf has no load running and nothing waiting for its upload.
    bool WaitForShelf() {
        return RunUntilReal([this] {
            ThumbnailShelf* shelf = Shelf();
            return shelf && shelf->RunningTaskCount("ThumbnailLoad") == 0 && shelf->WaitingForUpload() == 0 &&
                   Script()->RunningTaskCount("PrepareNearbyPages") == 0;
        });
    }
    // A finger on `path` and off it again, as Tap does, but returning right after the frame in
    // which the finger lifts and the button acts.
    bool PressAndLift(const std::string& path) {
        PointerGesture gesture = PointerGesture::TapObject(path);
        for (int frame = 0; frame < 2; ++frame) {
            if (gesture.Step(E()) == GestureStep::Failed) {
                ADD_FAILURE() << path << ": " << gesture.Error();
                return false;
            }
            E().RunFrame();
        }
        return true;
    }
    // The cards of the page (in order) that show the picture of the channel they stand for.
    void ExpectPageShows(int firstChannel, int cards, const std::string& when) {
        for (int card = 0; card < cards; ++card) {
            const glm::u8vec3 c = Colour(firstChannel + card);
            EXPECT_EQ(ThumbnailColour(card), glm::ivec3(c.r, c.g, c.b)) << "card " << card << " " << when;
        }
    }
    std::size_t Requests(int channel) { return Requests("/files/thumbs/c" + std::to_string(channel) + ".png"); }
};

TEST_F(ThumbnailSceneTest, SameFileNamesAreCachedApartAndReadWithoutARequestTheSecondTime) {
    WriteImage("thumbs/12/thumb.png", {220, 30, 30});
    WriteImage("thumbs/13/thumb.png", {30, 200, 40});
    ServeThumbnails({"thumbs/12/thumb.png", "thumbs/13/thumb.png"});
    OpenAndWaitForThumbnails();
    EXPECT_EQ(ThumbnailColour(0), glm::ivec3(220, 30, 30));
    EXPECT_EQ(ThumbnailColour(1), glm::ivec3(30, 200, 40)) << "the second card shows the first one's picture";
    ASSERT_TRUE(server.WaitForLog("GET /files/thumbs/13/thumb.png"));
    EXPECT_EQ(Requests("/files/thumbs/12/thumb.png"), 1u);
    EXPECT_EQ(Requests("/files/thumbs/13/thumb.png"), 1u);
    const std::vector<std::string> files = CacheFiles();
    ASSERT_EQ(files.size(), 2u);
    for (const std::string& name : files) {
        EXPECT_TRUE(name.ends_with("-thumb.png")) << name << ": the URL's last segment is no longer recognisable";
    }

    Reopen();
    EXPECT_EQ(ThumbnailColour(0), glm::ivec3(220, 30, 30));
    EXPECT_EQ(ThumbnailColour(1), glm::ivec3(30, 200, 40));
    EXPECT_EQ(Requests("/files/thumbs/12/thumb.png"), 1u) << "the cached thumbnail was downloaded again";
    EXPECT_EQ(Requests("/files/thumbs/13/thumb.png"), 1u);
}

// A thumbnail write killed half-way leaves its temporary file; the first list of the run clears
// it, but never one that a write (in this or another process) still holds, and only once a run.
TEST_F(ThumbnailSceneTest, TemporaryFilesOfKilledWritesAreSweptWhenTheCacheIsFirstUsed) {
    const fs::path cache = mDataDir.Path() / "Thumbnails";
    const std::string stale = "0123456789abcdef-c1.png.tmp-aB3xY9";
    const std::string held = "0123456789abcdef-c2.png.tmp-Held00";
    mDataDir.Write("Thumbnails/" + stale, "half a picture");
    mDataDir.Write("Thumbnails/" + held, "being written");
    mDataDir.Write("Thumbnails/notes.tmp-short", "not a temporary file");
    const int holder = ::open((cache / held).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    ServeColouredChannels(2);
    OpenAndWaitForThumbnails();
    EXPECT_FALSE(fs::exists(cache / stale));
    EXPECT_TRUE(fs::exists(cache / held)) << "a write's file was taken";
    EXPECT_TRUE(fs::exists(cache / "notes.tmp-short"));
    ::close(holder);

    // Later lists of the same run do not sweep again (nor does each write).
    mDataDir.Write("Thumbnails/" + stale, "half a picture");
    Reopen();
    EXPECT_TRUE(fs::exists(cache / stale));
    EXPECT_TRUE(fs::exists(cache / held));
}

TEST_F(ThumbnailSceneTest, AReplyThatIsNoPictureIsShownAsThePlaceholderAndTriedAgainNextTime) {
    catalogueDir.Write("thumbs/portal.png", "<html><body>Sign in to the Wi-Fi</body></html>");
    ServeThumbnails({"thumbs/portal.png"});
    OpenAndWaitForThumbnails();
    EXPECT_EQ(ThumbnailColour(0), std::nullopt);
    EXPECT_TRUE(CacheFiles().empty()) << CacheFiles().front();
    EXPECT_TRUE(Log::Contains("the reply is no image, not cached"));
    Reopen();
    EXPECT_EQ(Requests("/files/thumbs/portal.png"), 2u);
}

TEST_F(ThumbnailSceneTest, AFailedDownloadLogsItsErrorAndLeavesNothing) {
    ServeThumbnails({"thumbs/missing.png"});
    OpenAndWaitForThumbnails();
    EXPECT_EQ(ThumbnailColour(0), std::nullopt);
    EXPECT_TRUE(Log::Contains("ThumbnailDownload: サムネイルDLエラー :HTTP error 404"));
    EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(ThumbnailSceneTest, AUrlWhoseLastSegmentIsNoFileNameIsShownButNotCached) {
    // A picture host that answers every path with the same PNG.
    WriteImage("picture.png", {10, 20, 200});
    std::ifstream in(catalogueDir.Path() / "picture.png", std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    test::FixedReplyServer pictures;
    test::FixedReplyServer::Reply picture;
    picture.Body = png;
    picture.ContentType = "image/png";
    pictures.SetReply(picture);
    ServeThumbnails({pictures.BaseUrl() + "thumbs/dir/..", pictures.BaseUrl() + "thumbs/dir/", pictures.BaseUrl() + "thumbs/."});
    OpenAndWaitForThumbnails();
    for (int card = 0; card < 3; ++card) EXPECT_EQ(ThumbnailColour(card), glm::ivec3(10, 20, 200)) << card;
    EXPECT_TRUE(CacheFiles().empty());
    EXPECT_TRUE(Log::Contains("ThumbnailCache: shown but not cached"));
}

TEST_F(ThumbnailSceneTest, ACardLeftBeforeItsDownloadEndedWritesNoFile) {
    WriteImage("thumbs/a.png", {200, 200, 0}, 1024, 512);
    ServeThumbnails({"thumbs/a.png"});
    OpenList(Constants::SCENE_NAME_CHANNEL);
    LoadAndRun(Constants::SCENE_NAME_MENU);
    RunUntilReal([] { return false; }, 0.5);
    EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(ThumbnailSceneTest, TheNextAndPreviousPagesArePreparedSoAnArrowShowsTheirPicturesInTheFrameItActs) {
    ServeColouredChannels(9);
    OpenAndWaitForThumbnails();
    ASSERT_TRUE(WaitForShelf());
    ExpectPageShows(1, 4, "on page 1");
    // Page 2 was fetched and cached ahead; page 3 is two arrows away.
    for (int channel = 1; channel <= 8; ++channel) EXPECT_EQ(Requests(channel), 1u) << "channel " << channel;
    EXPECT_EQ(Requests(9), 0u);
    EXPECT_EQ(CacheFiles().size(), 8u);

    ASSERT_TRUE(PressAndLift("NextBtn"));
    EXPECT_EQ(Text("PageText"), "2 / 3");
    ExpectPageShows(5, 4, "in the frame the arrow acted in");
    ASSERT_TRUE(WaitForShelf());
    EXPECT_EQ(Requests(9), 1u) << "page 3 is not prepared once page 2 is shown";
    for (int channel = 1; channel <= 8; ++channel) EXPECT_EQ(Requests(channel), 1u) << "channel " << channel;

    ASSERT_TRUE(PressAndLift("NextBtn"));
    ExpectPageShows(9, 1, "on page 3");
    ASSERT_TRUE(WaitForShelf());
    ASSERT_TRUE(PressAndLift("PreviousBtn"));
    ExpectPageShows(5, 4, "back on page 2");
    ASSERT_TRUE(WaitForShelf());
    ASSERT_TRUE(PressAndLift("PreviousBtn"));
    ExpectPageShows(1, 4, "back on page 1");
    for (int channel = 1; channel <= 9; ++channel) EXPECT_EQ(Requests(channel), 1u) << "channel " << channel;
}

TEST_F(ThumbnailSceneTest, APageTurnedWhileItsPicturesAreOnTheirWayWaitsForThemAndDownloadsEachOnce) {
    ServeColouredChannels(8, 1024, 512);
    OpenAndWaitForThumbnails();
    // Page 2's loads have begun, and not all of them have ended.
    ASSERT_TRUE(RunUntilReal([this] { return Shelf() && Shelf()->Count() == 8; }));
    ASSERT_TRUE(Tap("NextBtn"));
    ASSERT_TRUE(RunUntilReal([this] {
        for (BaseListItem* item : S().FindComponents<BaseListItem>()) {
            if (!item->HasThumbnailPicture()) return false;
        }
        return true;
    }));
    ExpectPageShows(5, 4, "on page 2");
    for (int channel = 1; channel <= 8; ++channel) EXPECT_EQ(Requests(channel), 1u) << "channel " << channel;
}

TEST_F(ThumbnailSceneTest, PicturesGoUpOneAFrameHoweverManyArriveTogether) {
    ServeColouredChannels(4, 256, 128);
    OpenAndWaitForThumbnails();
    LoadAndRun(Constants::SCENE_NAME_MENU);
    // From the cache this time; the frames stop while all four reads and decodes end together.
    LoadAndRun(Constants::SCENE_NAME_CHANNEL);
    ASSERT_TRUE(RunUntilReal([this] { return CardCount() == 4 && Shelf() && Shelf()->Count() == 4; }));
    // No frame runs while the four reads end on the job runner: the next frame's loads all see
    // their jobs done, and the uploads follow, one a frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // A card may take a picture put up earlier in the same frame or in the next one (the order
    // of the shelf's and the cards' updates), so the count to hold is the total: after N frames
    // at most N pictures are up.
    std::size_t shown = 0;
    for (int frame = 0; frame < 12 && shown < 4; ++frame) {
        E().RunFrame();
        std::size_t now = 0;
        for (BaseListItem* item : S().FindComponents<BaseListItem>()) now += item->HasThumbnailPicture() ? 1 : 0;
        EXPECT_LE(now, static_cast<std::size_t>(frame) + 1) << "after " << frame + 1 << " frames " << now << " pictures are up";
        shown = now;
    }
    EXPECT_EQ(shown, 4u);
    ExpectPageShows(1, 4, "from the cache");
}

TEST_F(ThumbnailSceneTest, ALargeThumbnailIsDecodedAtTheSizeACardNeeds) {
    ServeColouredChannels(2, 1024, 512);
    WriteImage("thumbs/c2.png", Colour(2), 300, 150);
    OpenAndWaitForThumbnails();
    const auto sizeOf = [this](int card) {
        SceneObject* thumbnail = S().Find("ListItem[" + std::to_string(card) + "]/ListItemBackgroundGradation/Thumbnail");
        const TexturePtr texture = thumbnail->GetComponent<Renderer>()->GetSharedMaterial()->GetMainTexture();
        return glm::ivec2(texture->Width(), texture->Height());
    };
    EXPECT_EQ(sizeOf(0), glm::ivec2(512, 256));
    EXPECT_EQ(sizeOf(1), glm::ivec2(300, 150)) << "a small thumbnail keeps its size";
    // The cache holds what was downloaded, not the smaller picture.
    std::uintmax_t cached = 0;
    for (const std::string& name : CacheFiles()) cached += fs::file_size(mDataDir.Path() / "Thumbnails" / name);
    EXPECT_EQ(cached, fs::file_size(catalogueDir.Path() / "thumbs/c1.png") + fs::file_size(catalogueDir.Path() / "thumbs/c2.png"));

    // A 3840×2160 window draws the outer cards' pictures about 800 pixels wide.
    Screen::OverrideSize(glm::ivec2(3840, 2160));
    Reopen();
    Screen::OverrideSize(std::nullopt);
    EXPECT_EQ(sizeOf(0), glm::ivec2(864, 432));
}

// A PNG of 30000×30000 pixels in a file of about 100 KB (3.6 GB decoded): refused from its
// header with a log line, the placeholder stays, the card beside it shows its picture; it is
// kept as downloaded, and later visits of the list neither download nor read it again.
TEST_F(ThumbnailSceneTest, AThumbnailTooLargeToDecodeKeepsThePlaceholderAndIsNotReadAgain) {
    WriteImage("thumbs/good.png", {30, 200, 40});
    catalogueDir.Write("thumbs/bomb.png", test::HugePng(30000, 30000));
    ServeThumbnails({"thumbs/good.png", "thumbs/bomb.png"});
    OpenAndWaitForThumbnails();
    EXPECT_EQ(ThumbnailColour(0), glm::ivec3(30, 200, 40));
    EXPECT_EQ(ThumbnailColour(1), std::nullopt) << "the huge picture was decoded";
    const std::string refusal = "a PNG of 30000x30000 pixels is over the 8192x8192 (67 Mpx) that is decoded";
    const auto refusals = [&refusal] {
        std::size_t count = 0;
        for (const std::string& line : Log::History()) count += line.find(refusal) != std::string::npos ? 1 : 0;
        return count;
    };
    EXPECT_EQ(refusals(), 1u);
    EXPECT_EQ(CacheFiles().size(), 2u) << "the picture was not kept: it would be downloaded on every visit";
    Reopen();
    Reopen();
    EXPECT_EQ(ThumbnailColour(0), glm::ivec3(30, 200, 40));
    EXPECT_EQ(ThumbnailColour(1), std::nullopt);
    EXPECT_EQ(Requests("/files/thumbs/bomb.png"), 1u);
    EXPECT_EQ(refusals(), 1u) << "the refused picture was read again on a later visit";
}

TEST_F(ThumbnailSceneTest, TheShelfKeepsOnlyThePagesBesideTheOneShown) {
    ServeColouredChannels(20);
    OpenAndWaitForThumbnails();
    for (int page = 2; page <= 5; ++page) {
        ASSERT_TRUE(WaitForShelf());
        ASSERT_TRUE(Tap("NextBtn"));
        ASSERT_TRUE(WaitForShelf());
        EXPECT_LE(Shelf()->Count(), ThumbnailShelf::kMaxPictures) << "page " << page;
        ExpectPageShows(page * 4 - 3, 4, "on page " + std::to_string(page));
    }
    EXPECT_EQ(Shelf()->Count(), 8u) << "the last page and the one before it";
}

}  // namespace
}  // namespace vr360
