// Thumbnails of the channel cards from the real vr360-server: downloaded once, cached under a
// name of their own, read from the cache without a request the next time, and never cached
// when the reply is no picture.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "catalogue/BaseListItem.h"
#include "core/Constants.h"
#include "engine/Log.h"
#include "engine/render/Renderer.h"
#include "ListSceneTestSupport.h"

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

}  // namespace
}  // namespace vr360
