// The menu scenes drawn offscreen: real pointer clicks, the disabled Start picture, a layout
// that keeps every control on screen and apart in landscape and portrait, and the pictures
// that the docs show.

#include <vector>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/render/Screen.h"
#include "engine/ui/Ui.h"
#include "scenes/SceneBuilders.h"
#include "support/RenderTestSupport.h"

namespace vr360 {
namespace {

class MenuRenderTest : public test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        Resize(1280, 720);
        RegisterAllScenes(E().Scenes());
        E().Scenes().Register("TestStart", BuildBareScene);
        LoadAndRun("TestStart");
        E().GetReachability().Force(NetworkReachability::ReachableViaLocalAreaNetwork);
    }
    void Resize(int width, int height) {
        mGraphics.reset();
        mWindow = &test::SharedOffscreenWindow(width, height);
        MakeGraphics();
        mWidth = width;
        mHeight = height;
    }
    void Open(const std::string& name) {
        LoadAndRun(name);
        RunFrames(2);
        ASSERT_EQ(E().Scenes().CurrentName(), name);
    }
    // The centre pixel of an object's rectangle in a capture (rows from the top).
    glm::ivec3 CentreColour(const PixelImage& image, const std::string& path) {
        SceneObject* object = S().Find(path);
        EXPECT_NE(object, nullptr) << path;
        if (!object) return {};
        const Rect r = *object->GetComponent<RectTransform>()->GetScreenRect();
        // Sample a little above the bottom edge, away from the icon and the label.
        const int x = static_cast<int>(r.x + r.width * 0.5f);
        const int y = static_cast<int>(r.y + r.height * 0.12f);
        return PixelAt(image, x, image.height - 1 - y);
    }
    int mWidth = 0, mHeight = 0;
};

TEST_F(MenuRenderTest, PointerClicksSwitchTheMenuToggles) {
    AppObject::isGoggles = false;
    Open(Constants::SCENE_NAME_MENU);
    ASSERT_TRUE(Click("OnVRTgl"));
    EXPECT_TRUE(AppObject::isGoggles);
    KeepScreenshot(Capture(), "menu");
    ASSERT_TRUE(Click("OffVRTgl"));
    EXPECT_FALSE(AppObject::isGoggles);
}

TEST_F(MenuRenderTest, DisabledStartIsDrawnGreyAndIgnoresClicks) {
    AppObject::isGoggles = false;
    AppObject::isGyroFlg = true;
    Open(Constants::SCENE_NAME_SELECT_GYRO);
    const glm::ivec3 enabled = CentreColour(Capture(), "StartBtn");

    AppObject::isGoggles = true;
    Open(Constants::SCENE_NAME_SELECT_GYRO);
    const PixelImage picture = Capture();
    KeepScreenshot(picture, "select-gyro");
    const glm::ivec3 disabled = CentreColour(picture, "StartBtn");
    // Enabled is the blue accent; disabled is a grey with no blue cast.
    EXPECT_GT(enabled.b - enabled.r, 100);
    EXPECT_LT(std::abs(disabled.b - disabled.r), 40);
    Click("StartBtn");
    RunFrames(2);
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_SELECT_GYRO);
}

TEST_F(MenuRenderTest, EveryControlIsOnScreenAndApartInBothOrientations) {
    struct Orientation {
        int width, height;
    };
    const std::vector<std::pair<std::string, std::vector<std::string>>> scenes{
        {Constants::SCENE_NAME_MENU, {"OnVRTgl", "OffVRTgl", "NextBtn", "StartBtn", "HelpButton", "LicenseButton"}},
        {Constants::SCENE_NAME_SELECT_GYRO,
         {"OnTgl", "OffTgl", "NextBtn", "StartBtn", "BackBtn", "HelpButton", "LicenseButton"}},
        {Constants::SCENE_NAME_SELECT_VR, {"OnTgl", "OffTgl", "StartBtn", "BackBtn", "HelpButton", "LicenseButton"}},
        {Constants::SCENE_NAME_HELP, {"BackBtn"}},
        {Constants::SCENE_NAME_LICENSE, {"BackBtn"}},
    };
    AppObject::isGoggles = true;
    // 1280x720 and 1920x1080 move Help and Licenses, 2400x1080 (wider than 2:1) keeps them.
    for (const Orientation o : {Orientation{1280, 720}, Orientation{1920, 1080}, Orientation{2400, 1080},
                                Orientation{720, 1280}}) {
        Resize(o.width, o.height);
        for (const auto& [scene, controls] : scenes) {
            SCOPED_TRACE(scene + " " + std::to_string(o.width) + "x" + std::to_string(o.height));
            Open(scene);
            std::vector<Rect> rects;
            for (const std::string& path : controls) {
                SceneObject* object = S().Find(path);
                ASSERT_NE(object, nullptr) << path;
                const Rect r = *object->GetComponent<RectTransform>()->GetScreenRect();
                EXPECT_GE(r.x, 0.0f) << path;
                EXPECT_GE(r.y, 0.0f) << path;
                EXPECT_LE(r.x + r.width, o.width + 0.5f) << path;
                EXPECT_LE(r.y + r.height, o.height + 0.5f) << path;
                for (std::size_t i = 0; i < rects.size(); ++i) {
                    const Rect& q = rects[i];
                    const bool apart = r.x >= q.x + q.width || q.x >= r.x + r.width || r.y >= q.y + q.height ||
                                       q.y >= r.y + r.height;
                    EXPECT_TRUE(apart) << path << " overlaps " << controls[i];
                }
                rects.push_back(r);
            }
        }
    }
}

TEST_F(MenuRenderTest, PagesForTheDocs) {
    AppObject::isGoggles = true;
    AppObject::isVRMode = true;
    Open(Constants::SCENE_NAME_SELECT_VR);
    KeepScreenshot(Capture(), "select-vr");
    AppObject::beforeScene_help = Constants::SCENE_NAME_MENU;
    Open(Constants::SCENE_NAME_HELP);
    KeepScreenshot(Capture(), "help");
    ASSERT_TRUE(Click("BackBtn"));
    RunFrames(1);
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_MENU);
}

}  // namespace
}  // namespace vr360
