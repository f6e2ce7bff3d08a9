// The photo players as a user sees them, hand-held and in the viewer, at a desktop, a full-HD,
// a portrait phone and an ultra-wide phone size: the photo fills the view and the control bar
// below it is on screen. The pictures are kept for looking at (docs/).

#include <string>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/scene/Scene.h"
#include "engine/render/Camera.h"
#include "engine/scene/EulerAngles.h"
#include "engine/xr/HeadTracking.h"
#include "engine/xr/StereoRenderer.h"
#include "engine/xr/XrDisplay.h"
#include "players/BasePlayerScene.h"
#include "scenes/SceneBuilders.h"
#include "support/PhotoPackage.h"
#include "support/RenderTestSupport.h"

namespace vr360::test {
namespace {

struct Screen {
    const char* player;  // scene name
    bool stereo;
    int width, height;
};

void PrintTo(const Screen& s, std::ostream* os) {
    *os << s.player << (s.stereo ? " stereo " : " ") << s.width << "x" << s.height;
}

class PhotoPlayerScreensTest : public RenderTest, public ::testing::WithParamInterface<Screen> {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        XrDisplay::Get().ResetForTests();
        RegisterAllScenes(E().Scenes());
    }
    void TearDown() override {
        HeadTracking::Get().Hold(std::nullopt);
        mStereo.reset();
        W().SetSize(kWidth, kHeight);
        XrDisplay::Get().ResetForTests();
        RenderTest::TearDown();
    }
    std::unique_ptr<StereoRenderer> mStereo;
};

TEST_P(PhotoPlayerScreensTest, PhotoFillsTheViewWithTheBarBelow) {
    const Screen& s = GetParam();
    W().SetSize(s.width, s.height);
    for (const std::string& key : {Constants::GOGGLES_MODE, Constants::GYRO_MODE, Constants::VR_MODE}) {
        E().GetSettings().SetInt(key, s.stereo ? 1 : 0);
    }
    if (s.stereo) mStereo = std::make_unique<StereoRenderer>(G());
    PhotoPackage package(mDataDir.Path() / "Downlords" / "42" / "pkg");
    package.WriteBytes("p1.jpg", PatternJpeg(2048, 1024, {70, 130, 190}));
    package.WriteBytes("p2.jpg", PatternJpeg(2048, 1024, {190, 120, 60}));
    package.WriteBytes("icon.png", SolidJpeg(64, 64, {240, 240, 240}));
    package.Write("Slideshow.json", R"([{"img":[{"fileName":"p1.jpg","orderNumber":1,"jsonName":"h1.json"},
                                              {"fileName":"p2.jpg","orderNumber":2}]}])");
    package.Write("h1.json", R"([{"hotspotFileName":"icon.png","hotspot_ath":20.0,"hotspot_atv":5.0,
        "hotspot_depth":0.0,"trigger_events":[{"onClick":[{"action":"pagemove","params":[{"transitionFileName":"p2.jpg"}]}]}]}])");
    AppObject::movieURL = package.Dir().string();
    LoadAndRun(s.player);
    auto* player = S().FindComponent<BasePlayerScene>();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(RunUntil([player] { return player->FirstPhotoSettled() && !player->PhotoBusy(); }));
    RunFrames(30);
    if (s.stereo) {
        ASSERT_TRUE(XrDisplay::Get().IsStereoRunning());
    }
    // Looking a little down, as one does to reach the bar (in the viewer, with the head).
    const glm::vec3 look{30.0f, 0.0f, 0.0f};
    if (s.stereo) {
        HeadTracking::Get().Hold(QuatFromEulerDegrees(look));
    } else {
        S().Find("Main Camera")->GetTransform().SetEulerAngles(look);
    }
    RunFrames(2);
    const PixelImage frame = Capture();
    const std::string name = std::string(s.player == Constants::SCENE_NAME_SLIDESHOW_PLAYER ? "slideshow" : "tour") +
                             (s.stereo ? "-stereo-" : "-") + std::to_string(s.width) + "x" + std::to_string(s.height);
    KeepScreenshot(frame, name);
    // Every button of the bar is on screen, also in a narrow portrait view.
    if (!s.stereo) {
        const Camera* view = S().Find("Main Camera")->GetComponent<Camera>();
        for (const char* button : {"BackButton", "BeforeButton", "AfterButton", "SoundButton"}) {
            SceneObject* object = S().Find(button);
            if (!object) continue;
            const glm::vec3 at = view->WorldToScreenPoint(object->GetTransform().GetPosition());
            EXPECT_GT(at.x, s.width * 0.03f) << button;
            EXPECT_LT(at.x, s.width * 0.97f) << button;
        }
    }
    // The photo, not the sphere's grey stand-in, is what surrounds the viewer (in the left eye
    // in the viewer).
    const glm::ivec3 corner = PixelAt(frame, s.width / 4, s.height / 3);
    EXPECT_GT(corner.b, corner.r + 30) << name;
}

const char* const kSlideshow = "SlideshowPlayer";
const char* const kTour = "VirtualTourPlayer";

INSTANTIATE_TEST_SUITE_P(Sizes, PhotoPlayerScreensTest,
                         ::testing::Values(Screen{kSlideshow, false, 1280, 720}, Screen{kSlideshow, false, 1920, 1080},
                                           Screen{kSlideshow, false, 1080, 2340}, Screen{kSlideshow, false, 2520, 1080},
                                           Screen{kSlideshow, true, 1280, 720}, Screen{kSlideshow, true, 1920, 1080},
                                           Screen{kSlideshow, true, 2340, 1080}, Screen{kSlideshow, true, 2520, 1080},
                                           Screen{kTour, false, 1280, 720}, Screen{kTour, false, 1920, 1080},
                                           Screen{kTour, false, 1080, 2340}, Screen{kTour, false, 2520, 1080},
                                           Screen{kTour, true, 1280, 720}, Screen{kTour, true, 1920, 1080},
                                           Screen{kTour, true, 2340, 1080}, Screen{kTour, true, 2520, 1080}));

}  // namespace
}  // namespace vr360::test
