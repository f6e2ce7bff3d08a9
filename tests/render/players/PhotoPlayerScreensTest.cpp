// The photo players as a user sees them, hand-held and in the viewer, at a desktop, a full-HD,
// a portrait phone and an ultra-wide phone size: the photo fills the view and the control bar
// below it is on screen. The pictures are kept for looking at (docs/).

#include <algorithm>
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
#include "scenes/PlayerSceneKit.h"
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
        RegisterAllScenes(E().Scenes());
    }
    void TearDown() override {
        mStereo.reset();
        W().SetSize(kWidth, kHeight);
        RenderTest::TearDown();
    }
    // Opens `s.player` at `s`'s size and mode on a package of two photos (the first with a
    // hotspot), once its first photo is in place.
    BasePlayerScene* OpenPlayer(const Screen& s) {
        W().SetSize(s.width, s.height);
        for (const std::string& key : {Constants::GOGGLES_MODE, Constants::GYRO_MODE, Constants::VR_MODE}) {
            E().GetSettings().SetInt(key, s.stereo ? 1 : 0);
        }
        if (s.stereo && !mStereo) mStereo = std::make_unique<StereoRenderer>(G());
        PhotoPackage package(mDataDir.Path() / "Downlords" / "42" / "pkg");
        package.WriteBytes("p1.jpg", PatternJpeg(2048, 1024, {70, 130, 190}));
        package.WriteBytes("p2.jpg", PatternJpeg(2048, 1024, {190, 120, 60}));
        package.WriteBytes("icon.png", SolidJpeg(64, 64, {240, 240, 240}));
        package.Write("Slideshow.json", R"([{"img":[{"fileName":"p1.jpg","orderNumber":1,"jsonName":"h1.json"},
                                                  {"fileName":"p2.jpg","orderNumber":2}]}])");
        package.Write("h1.json", R"([{"hotspotFileName":"icon.png","hotspot_ath":20.0,"hotspot_atv":5.0,
            "hotspot_depth":0.0,"trigger_events":[{"onClick":[{"action":"pagemove","params":[{"transitionFileName":"p2.jpg"}]}]}]}])");
        AppObject::movieURL() = package.Dir().string();
        LoadAndRun(s.player);
        auto* player = S().FindComponent<BasePlayerScene>();
        if (!player) return nullptr;
        if (!RunUntil([player] { return player->FirstPhotoSettled() && !player->PhotoBusy(); })) return nullptr;
        RunFrames(30);
        return player;
    }
    struct ButtonOnScreen {
        float left, right, bottom;  // pixels, origin at the bottom left
    };
    // Where the bar button `name` (a quad of the bar's button size) lies on the screen.
    ButtonOnScreen Measure(const std::string& name) {
        const Camera* view = S().Find("Main Camera")->GetComponent<Camera>();
        const Transform& t = S().Find(name)->GetTransform();
        const float half = playerkit::kBarButtonSize * 0.5f;
        const glm::vec3 left = view->WorldToScreenPoint(t.TransformPoint({-half, 0.0f, 0.0f}));
        const glm::vec3 right = view->WorldToScreenPoint(t.TransformPoint({half, 0.0f, 0.0f}));
        const glm::vec3 low = view->WorldToScreenPoint(t.TransformPoint({0.0f, -half, 0.0f}));
        return {std::min(left.x, right.x), std::max(left.x, right.x), low.y};
    }
    // Looking a little down, as one does to reach the bar (in the viewer, with the head).
    void LookDownAtTheBar(bool stereo) {
        const glm::vec3 look{30.0f, 0.0f, 0.0f};
        if (stereo) {
            HeadTracking::Current().Hold(QuatFromEulerDegrees(look));
        } else {
            S().Find("Main Camera")->GetTransform().SetEulerAngles(look);
        }
        RunFrames(2);
    }
    std::unique_ptr<StereoRenderer> mStereo;
};

TEST_P(PhotoPlayerScreensTest, PhotoFillsTheViewWithTheBarBelow) {
    const Screen& s = GetParam();
    ASSERT_NE(OpenPlayer(s), nullptr);
    if (s.stereo) {
        ASSERT_TRUE(XrDisplay::Current().IsStereoRunning());
    }
    LookDownAtTheBar(s.stereo);
    const PixelImage frame = Capture();
    const std::string name = std::string(s.player == Constants::SCENE_NAME_SLIDESHOW_PLAYER ? "slideshow" : "tour") +
                             (s.stereo ? "-stereo-" : "-") + std::to_string(s.width) + "x" + std::to_string(s.height);
    KeepScreenshot(frame, name);
    // Every button of the bar is whole on the screen, also in a narrow portrait view, and the
    // row of them stands in the middle of the view, below where the user looks.
    if (!s.stereo) {
        float rowLeft = static_cast<float>(s.width), rowRight = 0.0f;
        for (const char* button : {"BackButton", "BeforeButton", "PlayControlButton", "AfterButton", "SoundButton"}) {
            if (!S().Find(button)) continue;
            const ButtonOnScreen at = Measure(button);
            EXPECT_GT(at.left, s.width * 0.03f) << button;
            EXPECT_LT(at.right, s.width * 0.97f) << button;
            EXPECT_GT(at.bottom, 0.0f) << button << " runs off the bottom";
            rowLeft = std::min(rowLeft, at.left);
            rowRight = std::max(rowRight, at.right);
        }
        EXPECT_NEAR((rowLeft + rowRight) * 0.5f, s.width * 0.5f, s.width * 0.01f) << "the bar's middle, across the view";
        // The screen's shorter side spans the camera's angle however the phone is held: upright,
        // the view is as wide as the sideways view is high, not zoomed in.
        const Camera* view = S().Find("Main Camera")->GetComponent<Camera>();
        const glm::mat4 projection = view->GetProjectionMatrix();
        const float across = 2.0f * glm::degrees(std::atan(1.0f / projection[0][0]));
        const float down = 2.0f * glm::degrees(std::atan(1.0f / projection[1][1]));
        EXPECT_NEAR(std::min(across, down), view->fieldOfView, 0.1f) << across << " x " << down << " degrees";
    }
    // In the viewer, looking down at it, every button of the bar stands in the lenses' clear
    // area of both eyes.
    if (s.stereo) {
        for (const char* button : {"BackButton", "BeforeButton", "PlayControlButton", "AfterButton", "SoundButton"}) {
            SceneObject* object = S().Find(button);
            if (!object) continue;
            const std::vector<std::string> outside = OutsideLensClearArea(*object, s.width, s.height);
            EXPECT_TRUE(outside.empty()) << button << ": " << ::testing::PrintToString(outside);
        }
    }
    // The photo, not the sphere's grey stand-in, is what surrounds the viewer (in the left eye
    // in the viewer, whose view stands in the middle of an upright screen's height).
    const glm::ivec3 corner = PixelAt(frame, s.width / 4, s.stereo ? s.height / 2 - s.width / 8 : s.height / 3);
    EXPECT_GT(corner.b, corner.r + 30) << name;
}

// The bar's buttons have one size in both photo players on a given screen: the tour's lone back
// button is drawn as large as the slideshow's, not larger because its bar is short (on a
// portrait phone the slideshow's bar is scaled down to fit the narrow view).
using PhotoPlayerBarTest = PhotoPlayerScreensTest;
TEST_F(PhotoPlayerBarTest, BackButtonHasOneSizeInBothPlayers) {
    for (const glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(1080, 2340)}) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        float widths[2] = {0, 0};
        int i = 0;
        for (const char* player : {"SlideshowPlayer", "VirtualTourPlayer"}) {
            ASSERT_NE(OpenPlayer(Screen{player, false, size.x, size.y}), nullptr) << player;
            LookDownAtTheBar(false);
            const ButtonOnScreen at = Measure("BackButton");
            widths[i++] = at.right - at.left;
        }
        EXPECT_NEAR(widths[1], widths[0], widths[0] * 0.05f) << "the back button's width on the screen, tour against slideshow";
    }
}

const char* const kSlideshow = "SlideshowPlayer";
const char* const kTour = "VirtualTourPlayer";

INSTANTIATE_TEST_SUITE_P(Sizes, PhotoPlayerScreensTest,
                         ::testing::Values(Screen{kSlideshow, false, 1280, 720}, Screen{kSlideshow, false, 1920, 1080},
                                           Screen{kSlideshow, false, 1080, 2340}, Screen{kSlideshow, false, 2520, 1080},
                                           Screen{kSlideshow, true, 1280, 720}, Screen{kSlideshow, true, 1920, 1080},
                                           Screen{kSlideshow, true, 1080, 2340}, Screen{kSlideshow, true, 2520, 1080},
                                           Screen{kTour, false, 1280, 720}, Screen{kTour, false, 1920, 1080},
                                           Screen{kTour, false, 1080, 2340}, Screen{kTour, false, 2520, 1080},
                                           Screen{kTour, true, 1280, 720}, Screen{kTour, true, 1920, 1080},
                                           Screen{kTour, true, 1080, 2340}, Screen{kTour, true, 2520, 1080}));

}  // namespace
}  // namespace vr360::test
