// The list scenes in the three viewing modes: the reticle and gaze only where the mode has
// them, and in the stereo mode the display started and every control and alert at its fixed
// world position whatever the scene builder set.

#include "core/Constants.h"
#include "engine/gaze/EyeRaycaster.h"
#include "engine/gaze/Reticle.h"
#include "engine/Log.h"
#include "engine/render/Renderer.h"
#include "engine/xr/XrDisplay.h"
#include "ListSceneTestSupport.h"
#include "catalogue/ContentListScene.h"

namespace vr360 {
namespace {

class ViewingModesTest : public test::ListSceneTest {
protected:
    void SetUp() override {
        ListSceneTest::SetUp();
    }
    void TearDown() override {
        ListSceneTest::TearDown();
    }
    glm::vec3 At(const std::string& path) {
        SceneObject* object = S().Find(path, true);
        return object ? object->GetTransform().GetPosition() : glm::vec3(-999.0f);
    }
    // The head-mounted mode, and channel 7 with one video, selected.
    void ServeOneVideoInTheViewer() {
        AppObject::isGyroFlg() = true;
        AppObject::isVRMode() = true;
        nlohmann::json content = {{"content_id", "c1"}, {"play_type", "video"}, {"download_url", "pkgs/m.mp4"}};
        Serve({{"channels", nlohmann::json::array({Channel(7, nlohmann::json::array({content}))})}});
        auto channel = std::make_shared<ChannelDto>();
        channel->SetChannelID("7");
        AppObject::selectedChannelDto() = channel;
    }
};

TEST_F(ViewingModesTest, FingerDragHasNoReticleAndNoGaze) {
    Serve(Channels(1));
    OpenList(Constants::SCENE_NAME_CHANNEL);
    EXPECT_EQ(S().FindComponent<Reticle>(true)->GetAlpha(), 0.0f);
    EXPECT_FALSE(S().FindComponent<EyeRaycaster>(true)->IsEnabled());
}

TEST_F(ViewingModesTest, HandHeldGyroscopeKeepsTheReticleAndGaze) {
    AppObject::isGyroFlg() = true;
    Serve(Channels(1));
    OpenList(Constants::SCENE_NAME_CHANNEL);
    EXPECT_EQ(S().FindComponent<Reticle>(true)->GetAlpha(), 1.0f);
    EXPECT_TRUE(S().FindComponent<EyeRaycaster>(true)->IsEnabled());
    EXPECT_FALSE(Log::Contains("Initializing XR..."));
}

TEST_F(ViewingModesTest, StereoChannelListStartsTheDisplayWithItsControlsInPlace) {
    AppObject::isGyroFlg() = true;
    AppObject::isVRMode() = true;
    Serve(Channels(9));
    AppObject::channelCurrentPageNo() = 2;
    OpenList(Constants::SCENE_NAME_CHANNEL);
    EXPECT_TRUE(Log::Contains("Initializing XR...")) << "the stereo display was not started";
    EXPECT_EQ(At("Main Camera"), glm::vec3(0.0f, 3.5f, 0.0f));
    EXPECT_EQ(At("ListReloadBtn"), glm::vec3(5.75f, 3.0f, 6.0f));
    EXPECT_EQ(At("PageTitleText"), glm::vec3(0.0f, 2.4f, 6.0f));
    EXPECT_EQ(At("PreviousBtn"), glm::vec3(-1.5f, 3.1f, 6.15f));
    EXPECT_EQ(At("NextBtn"), glm::vec3(1.5f, 3.1f, 6.15f));
    EXPECT_EQ(At("PageText"), glm::vec3(-0.3f, 3.15f, 6.0f));
    // The card's groups stand where the stereo mode puts them, relative to the card.
    SceneObject* card = S().Find("ItemObj/ListItem");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(At("ListItem/ListItemBackground") - card->GetTransform().GetPosition(), glm::vec3(0.0f, 0.3f, 0.0f));
    Script()->ShowNetworkAlert();
    Script()->ShowReloadAlert();
    RunFrames(1);
    EXPECT_EQ(At("AlertObject/NetworkAlert"), glm::vec3(0.0f, 0.5f, 3.0f));
    EXPECT_EQ(At("AlertObject/ReloadAlert"), glm::vec3(0.0f, 0.5f, 3.0f));
}

TEST_F(ViewingModesTest, StereoContentListPlacesThePreviousSceneButtonAndTheDeleteAlert) {
    ServeOneVideoInTheViewer();
    std::filesystem::create_directories(mDataDir.Path() / "Downlords" / "c1");
    OpenList(Constants::SCENE_NAME_CONTENT);
    EXPECT_EQ(At("Main Camera"), glm::vec3(0.0f, 3.5f, 0.0f));
    EXPECT_EQ(At("PreviousSceneBtn"), glm::vec3(-5.75f, 3.0f, 6.0f));
    static_cast<ContentListScene*>(Script())->DeleteButton_Click(S().Find("ListItem/ListItemBackgroundGradation/DeleteButton"));
    RunFrames(1);
    EXPECT_EQ(At("AlertObject/DeleteAlert"), glm::vec3(0.0f, 0.5f, 3.0f));
    EXPECT_EQ(At("AlertObject/DeleteAlert/AlertText"), glm::vec3(0.42f, 0.43f, 2.0f));
}

// In the viewer the list reads from the top: the scene's heading above the row of controls that
// the scripts raise to eye level (page text, arrows, side buttons), the menu button in that row
// beside the others, then the title the scripts lower, then the cards.
TEST_F(ViewingModesTest, StereoListsReadHeadingControlsTitleCardsFromTheTop) {
    ServeOneVideoInTheViewer();
    for (const std::string& scene : {Constants::SCENE_NAME_CHANNEL, Constants::SCENE_NAME_CONTENT}) {
        SCOPED_TRACE(scene);
        OpenList(scene);
        const glm::vec3 heading = At("MenuTitle/Heading"), page = At("PageText"), title = At("PageTitleText");
        const glm::vec3 back = At("BackBtn"), reload = At("ListReloadBtn");
        EXPECT_GT(heading.y, page.y + 0.25f) << "the heading is not above the row of controls";
        EXPECT_GT(page.y, title.y);
        EXPECT_NEAR(back.y, reload.y, 0.15f) << "the menu button is not in the row of controls";
        EXPECT_LT(back.x, At("PreviousBtn").x - 1.0f);
        if (scene == Constants::SCENE_NAME_CONTENT) {
            EXPECT_GE(std::abs(back.x - At("PreviousSceneBtn").x), 0.6f) << "the menu button covers Channels";
        }
        for (SceneObject* card : S().FindObjectsWithTag("ListItem")) {
            EXPECT_LT(card->GetTransform().GetPosition().y, title.y) << card->GetPath();
        }
    }
}

TEST_F(ViewingModesTest, StereoDownloadPopupStandsAtItsPlacesAndItsBarIsDrawnInThe3DPass) {
    AppObject::isGyroFlg() = true;
    AppObject::isVRMode() = true;
    nlohmann::json content = {{"content_id", "c1"}, {"title", "Movie"}, {"play_type", "video"},
                              {"container", "box"}, {"download_url", "pkgs/m.mp4"}};
    Serve({{"channels", nlohmann::json::array({Channel(7, nlohmann::json::array({content}))})}});
    catalogueDir.Write("pkgs/m.mp4", "m");
    auto channel = std::make_shared<ChannelDto>();
    channel->SetChannelID("7");
    AppObject::selectedChannelDto() = channel;
    OpenList(Constants::SCENE_NAME_CONTENT);
    // No token comes: the popup stays up.
    CatalogueManager::SetSettings(BackendConfig{server.BaseUrl(), "WrongKey0123456789abcdefghijklm"});
    static_cast<ContentListScene*>(Script())->ContentDLButton_Click(S().Find("ListItem/ListItemBackgroundGradation/ContentDLButton"));
    RunFrames(1);
    EXPECT_EQ(At("AlertObject/DownloadPopup"), glm::vec3(0.0f, 0.5f, 3.0f));
    // World positions under a moved parent come back within float rounding.
    EXPECT_LT(glm::distance(At("DownloadPopup/Percentage"), glm::vec3(-0.08f, 0.01f, 2.7f)), 1e-5f);
    EXPECT_LT(glm::distance(At("DownloarCancelButton/DownlaodCancel"), glm::vec3(1.22f, -0.48f, 2.5f)), 1e-5f);
    // The bar is a mesh of the 3D scene (both eyes draw it), not a screen overlay.
    SceneObject* bar = S().Find("DownloadPopup/DownloadAlertBack/Canvas/ProgressBar", true);
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar->GetComponent<Renderer>(), nullptr);
}

}  // namespace
}  // namespace vr360
