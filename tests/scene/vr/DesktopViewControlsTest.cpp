// The desktop's keys and gestures in a 3D player, driven as a person does: space held for
// several frames presses the visible play button once and nothing while it is hidden (in a
// player made of the kit alone and in the real "MoviePlayer", whose pause state must follow),
// the mouse wheel and a two-finger pinch zoom between 30 and 90 degrees, and the arrow keys turn
// the view in the finger-drag mode.

#include <chrono>
#include <cmath>

#include <gtest/gtest.h>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/media/VideoPlayer.h"
#include "engine/render/Camera.h"
#include "engine/scene/EulerAngles.h"
#include "engine/xr/HeadTracking.h"
#include "engine/xr/XrDisplay.h"
#include "scenes/PlayerSceneKit.h"
#include "scenes/SceneBuilders.h"
#include "service/ContentDto.h"
#include "support/PlayerSceneTestSupport.h"
#include "support/MediaFiles.h"
#include "vr/DesktopViewControls.h"
#include "vr/VRButton.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Feeds keys, wheel turns and touches into the engine's input and checks the effect on the loaded
// scene. Setup registers "KitPlayer", a small scene with a camera, a bar and one play button; the
// movie test loads the real player scene instead. Each helper sets input and then runs frames,
// since the scene sees input only as frames pass. A test must load its scene before it looks up a
// button or the camera, and it reads the outcome from the recorded presses, the camera's angles or
// the video player's state.
class DesktopViewControlsTest : public test::PlayerSceneTest {
protected:
    void SetUp() override {
        PlayerSceneTest::SetUp();
        // The finger-drag mode: the camera turns by drag, no stereo.
        AppObject::isGyroFlg() = false;
        AppObject::isVRMode() = false;
        E().Scenes().Register("KitPlayer", [this](Scene& scene) {
            const playerkit::PlayerCamera camera = playerkit::MakePlayerCamera(scene);
            const playerkit::BottomBar bar = playerkit::MakeBottomBar(scene, camera, 2);
            VRButton* play = playerkit::MakeBarButton(scene, bar, camera, "PlayControlButton", 1, 2,
                                                      playerkit::MakeIconMaterial(playerkit::Icon::Play));
            // One entry is added per press, so the list's size counts presses and its pointers
            // show which object sent them.
            play->callbackOnSelectComplete = [this](SceneObject* sender) { mPressedBy.push_back(sender); };
        });
    }
    // The key goes down once and stays down while the frames run. The extra frame after the
    // release lets the scene see the key up, so that a second call counts as a new press.
    void HoldKey(Key key, int frames) {
        E().GetInput().SetKey(key, true);
        RunFrames(frames);
        E().GetInput().SetKey(key, false);
        RunFrames(1);
    }
    // The notches are added anew before each frame, so the total turn is notchesPerFrame times
    // frames.
    void TurnWheel(float notchesPerFrame, int frames) {
        for (int i = 0; i < frames; ++i) {
            E().GetInput().AddWheel(notchesPerFrame);
            RunFrames(1);
        }
    }
    // Two fingers about the screen's centre, `startGap` pixels apart, moving apart (or together)
    // by `gapChangePerFrame` a frame.
    void Pinch(float startGap, float gapChangePerFrame, int frames) {
        const glm::vec2 centre(160.0f, 120.0f);
        float gap = startGap;
        // Reads the current gap by reference and gives each finger half of it. A gap of 100 puts
        // the fingers at x = 110 and x = 210, and a change of 5 moves each 2.5 pixels outward.
        auto touches = [&](TouchPhase phase, float delta) {
            const glm::vec2 half(gap / 2.0f, 0.0f), step(delta / 2.0f, 0.0f);
            return std::vector<Touch>{Touch{0, centre - half, -step, phase}, Touch{1, centre + half, step, phase}};
        };
        E().GetInput().SetTouches(touches(TouchPhase::Began, 0.0f));
        RunFrames(1);
        for (int i = 0; i < frames; ++i) {
            // The gap changes before the touches are built, so that each finger's position agrees
            // with the movement reported for it.
            gap += gapChangePerFrame;
            E().GetInput().SetTouches(touches(TouchPhase::Moved, gapChangePerFrame));
            RunFrames(1);
        }
        E().GetInput().SetTouches(touches(TouchPhase::Ended, 0.0f));
        RunFrames(1);
        // The ended touches get a frame of their own before the list is emptied, so the next pinch
        // begins with no fingers down.
        E().GetInput().SetTouches({});
        RunFrames(1);
    }
    Camera* MainCamera() { return S().FindComponent<Camera>(); }

    std::vector<SceneObject*> mPressedBy;
};

TEST_F(DesktopViewControlsTest, SpaceHeldPressesTheVisiblePlayButtonOnceWithTheButton) {
    LoadAndRun("KitPlayer");
    SceneObject* button = S().Find("BottomControlBG/PlayControlButton");
    ASSERT_NE(button, nullptr);
    HoldKey(Key::Space, 6);
    ASSERT_EQ(mPressedBy.size(), 1u) << "one press however long the key is held";
    EXPECT_EQ(mPressedBy[0], button);
    HoldKey(Key::Space, 3);
    EXPECT_EQ(mPressedBy.size(), 2u);
}

TEST_F(DesktopViewControlsTest, SpaceDoesNothingWhileThePlayButtonIsHidden) {
    LoadAndRun("KitPlayer");
    SceneObject* button = S().Find("BottomControlBG/PlayControlButton");
    ASSERT_NE(button, nullptr);
    button->SetActive(false);
    RunFrames(1);
    HoldKey(Key::Space, 5);
    EXPECT_TRUE(mPressedBy.empty());
    // A hidden bar hides its buttons too.
    button->SetActive(true);
    // The button itself stays active here; only its parent is switched off.
    S().Find("BottomControlBG")->SetActive(false);
    RunFrames(1);
    HoldKey(Key::Space, 5);
    EXPECT_TRUE(mPressedBy.empty());
    // The bar is inactive at this point, so this lookup passes true, unlike the one that hid it.
    S().Find("BottomControlBG", true)->SetActive(true);
    RunFrames(1);
    HoldKey(Key::Space, 5);
    // The list is not cleared during the test, so a size of 1 also proves that neither earlier
    // hold added a press.
    EXPECT_EQ(mPressedBy.size(), 1u) << "shown again, it answers again";
}

TEST_F(DesktopViewControlsTest, TheWheelZoomsBetweenThirtyAndNinetyDegrees) {
    LoadAndRun("KitPlayer");
    Camera* camera = MainCamera();
    ASSERT_NE(camera, nullptr);
    const float start = camera->fieldOfView;
    TurnWheel(1.0f, 2);
    EXPECT_FLOAT_EQ(camera->fieldOfView, start - 2 * DesktopViewControls::kDegreesPerWheelNotch) << "away zooms in";
    TurnWheel(1.0f, 30);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 30.0f);
    // From 30 degrees, 40 notches must cover the 60 degrees up to the far limit, which takes at
    // least 1.5 degrees a notch.
    TurnWheel(-1.0f, 40);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 90.0f);
    RunFrames(5);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 90.0f) << "no turn, no change";
}

TEST_F(DesktopViewControlsTest, APinchZoomsWithinTheLimits) {
    LoadAndRun("KitPlayer");
    Camera* camera = MainCamera();
    ASSERT_NE(camera, nullptr);
    const float start = camera->fieldOfView;
    Pinch(100.0f, 5.0f, 4);  // 100 → 120 pixels apart: in by 100/120
    // The frame ratios multiply out: 100/105 · 105/110 · 110/115 · 115/120 = 100/120. A view of 60
    // degrees would end at 50.
    EXPECT_NEAR(camera->fieldOfView, start * 100.0f / 120.0f, 0.01f);
    // The gap grows from 60 to 460, a factor of about 0.13, which would go far below 30 degrees
    // without the limit.
    Pinch(60.0f, 20.0f, 20);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 30.0f);
    // The gap shrinks from 400 to 100 and stays positive. Four times 30 would be 120 degrees, so
    // the upper limit must hold it at 90.
    Pinch(400.0f, -15.0f, 20);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 90.0f);
}

TEST_F(DesktopViewControlsTest, ArrowKeysHeldTurnTheViewInTheFingerDragMode) {
    LoadAndRun("KitPlayer");
    Camera* camera = MainCamera();
    ASSERT_NE(camera, nullptr);
    Transform& transform = camera->GetTransform();
    const float startHeading = transform.GetEulerAngles().y;
    HoldKey(Key::Right, 30);  // half a second at 90 degrees a second
    // The remainder brings the difference into -180 to 180, so a turn from 350 to 35 degrees reads
    // as 45, not -315. The tolerance of 2 leaves room for one frame's turn of 1.5 degrees.
    EXPECT_NEAR(std::remainder(transform.GetEulerAngles().y - startHeading, 360.0f), 45.0f, 2.0f);
    // Sixty frames turn 90 degrees back, from 45 to -45 relative to the start.
    HoldKey(Key::Left, 60);
    EXPECT_NEAR(std::remainder(transform.GetEulerAngles().y - startHeading, 360.0f), -45.0f, 2.0f);
    HoldKey(Key::Up, 300);  // far past the pole: held short of it
    // An upward pitch can be reported as an angle such as 275; the remainder turns that into -85,
    // so it can be compared with the negative limit.
    const float pitch = std::remainder(transform.GetEulerAngles().x, 360.0f);
    EXPECT_NEAR(pitch, -DesktopViewControls::kMaxPitchDegrees, 0.5f) << "up looks up";
    EXPECT_NEAR(std::remainder(transform.GetEulerAngles().y - startHeading, 360.0f), -45.0f, 2.0f)
        << "the heading survives looking up";
}

TEST_F(DesktopViewControlsTest, SpacePausesAndResumesTheMovieAsItsButtonDoes) {
    const fs::path dir = mDataDir.Path() / Constants::CONTENTS_DIR / "c1";
    fs::create_directories(dir);
    ASSERT_TRUE(test::MakeTestMovie(dir / "movie.mp4", 3.0));
    AppObject::movieURL() = "file://" + (dir / "movie.mp4").string();
    AppObject::selectedContentDto() = std::make_shared<ContentDto>();
    LoadAndRun(Constants::SCENE_NAME_MOVIE_PLAYER);
    VideoPlayer* player = S().FindComponent<VideoPlayer>();
    ASSERT_NE(player, nullptr);
    HoldKey(Key::Space, 4);  // while loading the button is hidden: nothing happens
    EXPECT_FALSE(player->IsPaused());
    // The wait is bounded by wall-clock time, not by a number of frames, because loading a real
    // movie need not keep pace with the frames run here.
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!S().Find("BottomControlBG/PlayControlButton") && std::chrono::steady_clock::now() < end) RunFrames(1);
    ASSERT_NE(S().Find("BottomControlBG/PlayControlButton"), nullptr) << player->LastError();
    // The movie has to be playing before the key is pressed, or the pause check below would prove
    // nothing.
    ASSERT_TRUE(player->IsPlaying());
    HoldKey(Key::Space, 5);
    EXPECT_TRUE(player->IsPaused());
    HoldKey(Key::Space, 5);
    EXPECT_TRUE(player->IsPlaying()) << "the scene's own play state followed the first press";
}

}  // namespace
}  // namespace vr360
