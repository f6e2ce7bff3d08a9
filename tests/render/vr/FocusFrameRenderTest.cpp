// The keyboard focus as the screen shows it: the same amber frame just outside a 2D menu
// button, at two screen sizes, and round a 3D list button, hand-held and in both eyes of the
// viewer.

#include <cmath>
#include <memory>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <string>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/render/Camera.h"
#include "engine/ui/Ui.h"
#include "engine/scene/EulerAngles.h"
#include "engine/scene/Transform.h"
#include "engine/xr/HeadTracking.h"
#include "engine/xr/StereoRenderer.h"
#include "engine/xr/XrDisplay.h"
#include "scenes/SceneBuilders.h"
#include "support/RenderTestSupport.h"
#include "vr/KeyboardFocus.h"

namespace vr360 {
namespace {

// The red-to-blue gap matters besides the single limits: (200, 120, 100) passes the first three
// tests but fails on 200 - 100 = 100. White and greys fail too, having no such gap.
bool IsAmber(glm::ivec3 c) { return c.r > 180 && c.g > 110 && c.b < 110 && c.r - c.b > 110; }

class FocusFrameRenderTest : public test::RenderTest {
protected:
    // Can be called more than once in a test, as the menu test does for its two sizes. The
    // graphics are dropped before the window is exchanged and made again after it, so they are
    // never paired with the previous window. Anything built on G() has to be created after this
    // call.
    void Start(int width, int height) {
        mGraphics.reset();
        mWindow = &test::SharedOffscreenWindow(width, height);
        MakeGraphics();
        RegisterAllScenes(E().Scenes());
        E().Scenes().Register("TestStart", BuildBareScene);
        LoadAndRun("TestStart");
        // Forced, so the scenes loaded next do not depend on the network of the machine running
        // the test.
        E().GetReachability().Force(NetworkReachability::ReachableViaLocalAreaNetwork);
    }
    // The frames after the release let the key be seen as up, so the next Hold of the same key
    // counts as a new press.
    void Hold(Key key, int frames = 4) {
        E().GetInput().SetKey(key, true);
        RunFrames(frames);
        E().GetInput().SetKey(key, false);
        RunFrames(2);
    }
    // The held head pose is given up so that it does not carry over. The stereo renderer was built
    // on G() and goes before the base class tears down; left to the member's destructor, it would
    // go only afterwards.
    void TearDown() override {
        HeadTracking::Current().Hold(std::nullopt);
        stereo.reset();
        RenderTest::TearDown();
    }
    void FrameARoundListButton(bool viewer);
    std::unique_ptr<StereoRenderer> stereo;
    // Looked up at each call, so it stays right after a scene load. The scene must have a
    // KeyboardFocus; the result is null while nothing is focused.
    SceneObject* Focused() { return S().FindComponent<KeyboardFocus>()->Focused(); }
    // Amber pixels in the columns [x0, x1) of a capture.
    static int AmberIn(const PixelImage& image, int x0, int x1) {
        int count = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = x0; x < x1; ++x) count += IsAmber(PixelAt(image, x, y)) ? 1 : 0;
        return count;
    }
};

TEST_F(FocusFrameRenderTest, AMenuButtonIsFramedJustOutsideItsEdgesAtEverySize) {
    for (const glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(1080, 2340)}) {
        SCOPED_TRACE(size.x);
        Start(size.x, size.y);
        LoadAndRun(Constants::SCENE_NAME_MENU);
        RunFrames(2);
        Hold(Key::Tab);
        while (Focused() && Focused()->GetName() != "StartBtn") Hold(Key::Tab);
        // The loop above also ends when the focus is lost, and this stops the test before the null
        // is used.
        ASSERT_NE(Focused(), nullptr);
        const PixelImage image = Capture();
        KeepScreenshot(image, "focus-menu-" + std::to_string(size.x) + "x" + std::to_string(size.y));
        const Rect r = *Focused()->GetComponent<RectTransform>()->GetScreenRect();
        const float scale = Focused()->GetComponent<RectTransform>()->GetCanvas()->GetScaleFactor();
        // Sides: the middle of each edge, 6 canvas units out (in the frame) and 3 units in (the
        // button's own plate).
        const glm::vec2 centre(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
        const glm::vec2 half(r.width * 0.5f, r.height * 0.5f);
        for (const glm::vec2 dir : {glm::vec2(1, 0), glm::vec2(-1, 0), glm::vec2(0, 1), glm::vec2(0, -1)}) {
            const glm::vec2 edge = centre + dir * half;
            // 8.5 is the middle of a band 7 units thick that starts 5 units out (5 + 3.5), the
            // same figures as in the area limits below. The scale turns canvas units into pixels.
            const glm::vec2 out = edge + dir * (8.5f * scale);
            const glm::vec2 in = edge - dir * (3.0f * scale);
            const auto at = [&](glm::vec2 p) {
                // Screen points count y from the bottom and image rows from the top: in a 720-row
                // image, y = 0 is row 719.
                return PixelAt(image, static_cast<int>(p.x), image.height - 1 - static_cast<int>(p.y));
            };
            EXPECT_TRUE(IsAmber(at(out))) << dir.x << "," << dir.y;
            EXPECT_FALSE(IsAmber(at(in))) << dir.x << "," << dir.y;
        }
        // Nothing else is amber: the frame is the only one.
        const int all = AmberIn(image, 0, image.width);
        // Limits on the frame's area, with slack for corners and blended edges. For a 200 by 50
        // button at scale 1 the perimeter is 500 + 192 = 692, so the count must lie below 692 * 7
        // * 1.2 = 5812 and above 500 * 7 * 0.8 = 2800.
        const float perimeter = 2.0f * (r.width + r.height) + 16.0f * (5.0f + 7.0f) * scale;
        EXPECT_LT(all, static_cast<int>(perimeter * 7.0f * scale * 1.2f));
        EXPECT_GT(all, static_cast<int>(2.0f * (r.width + r.height) * 7.0f * scale * 0.8f));
    }
}

// A failed ASSERT returns only from this helper, so the tests call it as their last step.
void FocusFrameRenderTest::FrameARoundListButton(bool viewer) {
    {
        Start(1280, 720);
        if (viewer) stereo = std::make_unique<StereoRenderer>(G());
        // Assigned in both cases, so the hand-held run does not depend on earlier values, and
        // before the load, so the scene starts with them.
        AppObject::isGoggles() = viewer;
        AppObject::isVRMode() = viewer;
        AppObject::isGyroFlg() = viewer;
        // No catalogue: the list shows its controls and the reload alert, whose button is 3D.
        LoadAndRun(Constants::SCENE_NAME_CHANNEL);
        ASSERT_TRUE(RunUntilReal([&] { return S().Find("AlertObject/ReloadAlert") || S().Find("AlertObject/NetworkAlert"); }, 30.0));
        RunFrames(2);
        Hold(Key::Tab);
        ASSERT_NE(Focused(), nullptr);
        EXPECT_TRUE(Focused()->GetPath().starts_with("AlertObject/")) << Focused()->GetPath();
        if (viewer) {
            // The head turned to the focused button, as a person looks for the frame.
            const glm::vec3 d = glm::normalize(Focused()->GetTransform().GetPosition() -
                                               Camera::Main()->GetTransform().GetPosition());
            // Pitch is negated because a positive turn about x looks down: d = (0, 0.5, 0.87)
            // gives -30 degrees, which looks up. Yaw is 0 along +z and grows towards +x. The asin
            // relies on d having unit length.
            HeadTracking::Current().Hold(
                QuatFromEulerDegrees({glm::degrees(-std::asin(d.y)), glm::degrees(std::atan2(d.x, d.z)), 0.0f}));
            RunFrames(2);
        }
        const PixelImage image = Capture();
        KeepScreenshot(image, std::string("focus-list-") + (viewer ? "viewer" : "hand-held"));
        if (!viewer) {
            // Round the button's middle: amber left, right, above and below it.
            const glm::vec3 at = Camera::Main()->WorldToScreenPoint(Focused()->GetTransform().GetPosition());
            const int cx = static_cast<int>(at.x), cy = image.height - 1 - static_cast<int>(at.y);
            // Walks outwards one pixel at a time, at most 299, and gives false on leaving the
            // image. Here dy counts image rows, so +1 is down.
            const auto amberAlong = [&](int dx, int dy) {
                for (int step = 1; step < 300; ++step) {
                    const int x = cx + dx * step, y = cy + dy * step;
                    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
                    if (IsAmber(PixelAt(image, x, y))) return true;
                }
                return false;
            };
            EXPECT_TRUE(amberAlong(1, 0));
            EXPECT_TRUE(amberAlong(-1, 0));
            EXPECT_TRUE(amberAlong(0, 1));
            EXPECT_TRUE(amberAlong(0, -1));
        } else {
            // A count in each half needs no exact position, unlike the walk above, so it holds
            // wherever the eye view places the button.
            EXPECT_GT(AmberIn(image, 0, image.width / 2), 40) << "left eye";
            EXPECT_GT(AmberIn(image, image.width / 2, image.width), 40) << "right eye";
        }
    }
}

TEST_F(FocusFrameRenderTest, AListButtonIsFramedHandHeld) { FrameARoundListButton(false); }
TEST_F(FocusFrameRenderTest, AListButtonIsFramedInBothEyesOfTheViewer) { FrameARoundListButton(true); }

}  // namespace
}  // namespace vr360
