// Finger-drag camera turns, the pole hold, and the bottom bar that follows the heading outside
// its look-down band.

#include <gtest/gtest.h>

#include "core/AppObject.h"
#include "engine/scene/EulerAngles.h"
#include "support/EngineTestSupport.h"
#include "vr/BottomControl.h"
#include "vr/CameraRotateGesture.h"

namespace vr360 {
namespace {

// Shortest way round the circle between two angles in degrees, so 359 and 0 are 1 apart: the
// remainder is 359, and 360 - 359 wins the min. Pitch and roll are compared with it as well,
// because a value just below zero may read back as almost 360.
float HeadingDistance(float a, float b) {
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

// The thresholds are open at 85 and 275, and a jump of exactly 90 still passes. The jump is the
// plain difference of the two numbers with no wrap: 350 against 10 counts as 340 and is refused
// near the pole.
TEST(IsYAxisRotate, RejectsOnlyBigHeadingJumpsNearThePoles) {
    struct Case {
        float x, y, pre;
        bool expected;
    } cases[] = {
        {85.0f, 180.0f, 0.0f, true},     // the band is open at 85
        {85.5f, 180.0f, 0.0f, false},    // near straight down, jump of 180
        {89.0f, 90.5f, 0.0f, false},     // jump just over 90
        {89.0f, 90.0f, 0.0f, true},      // jump of exactly 90 is accepted
        {274.5f, 200.0f, 10.0f, false},  // near straight up
        {275.0f, 200.0f, 10.0f, true},
        {30.0f, 200.0f, 10.0f, true},    // far from the poles anything goes
        {89.0f, 350.0f, 10.0f, false},   // 340 apart numerically, though 20 apart as a turn
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CameraRotateGesture::isYAxisRotate(c.x, c.y, c.pre), c.expected) << c.x << " " << c.y << " " << c.pre;
    }
}

class CameraRotateGestureTest : public test::EngineTest {
protected:
    // The pose is set before the component is added and the first frame runs, so the gesture
    // starts from startEuler, not from the default heading.
    CameraRotateGesture* MakeCamera(glm::vec3 startEuler) {
        camera = S().CreateObject("Main Camera");
        camera->GetTransform().SetEulerAngles(startEuler);
        auto* gesture = camera->AddComponent<CameraRotateGesture>();
        RunFrames(1);
        return gesture;
    }
    // Shows the touches for exactly one frame and then clears them, so frames run later do not
    // apply the same delta again.
    void Drag(std::vector<Touch> touches) {
        E().GetInput().SetTouches(std::move(touches));
        RunFrames(1);
        E().GetInput().SetTouches({});
    }
    glm::vec3 Angles() const { return camera->GetTransform().GetEulerAngles(); }
    SceneObject* camera = nullptr;
};

// At the fixed 1/60 s step six pixels make one degree. A rightward drag lowers the heading, so 0
// becomes 359; an upward drag raises the pitch number, so 30 pixels down take 350 to 345.
TEST_F(CameraRotateGestureTest, DragStepsFollowTheFingerScaledByFrameTime) {
    struct Case {
        const char* name;
        glm::vec3 start;
        glm::vec2 delta;
        glm::vec3 expected;
    } cases[] = {
        {"six pixels right turns one degree left", {0, 0, 0}, {6, 0}, {0, 359, 0}},
        {"six pixels up tilts one degree down", {0, 0, 0}, {0, 6}, {1, 0, 0}},
        {"sixty pixels left turns ten degrees right", {0, 90, 0}, {-60, 0}, {0, 100, 0}},
        {"looking up, drag down tilts further up", {350, 20, 0}, {0, -30}, {345, 20, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCamera(c.start);
        Drag({Touch{0, {100, 100}, c.delta, TouchPhase::Moved}});
        const glm::vec3 a = Angles();
        EXPECT_NEAR(HeadingDistance(a.x, c.expected.x), 0.0f, 1e-3f);
        EXPECT_NEAR(HeadingDistance(a.y, c.expected.y), 0.0f, 1e-3f);
        EXPECT_NEAR(HeadingDistance(a.z, 0.0f), 0.0f, 1e-3f);
        // The extra frame lets the destruction take effect before the next case creates another
        // camera with the same name.
        camera->Destroy();
        RunFrames(1);
    }
}

// On the wall clock a frame's length says nothing about the movement it reads (an interactive
// window skips unchanged frames): a drag turns by its pixels at the rate of a 1/60 s frame. On the
// fixed step the frame time scales the turn.
TEST_F(CameraRotateGestureTest, OnTheWallClockTheTurnFollowsThePixelsWhateverTheFrameLasted) {
    struct Case {
        const char* name;
        bool fixedStep;
        double frameSeconds;
        float expectedHeading;
    } cases[] = {
        {"a wall-clock frame of a tenth of a millisecond", false, 0.0001, 359.0f},
        {"a wall-clock frame of a fifth of a second", false, 0.2, 359.0f},
        {"a fixed-step frame", true, 1.0 / 60.0, 359.0f},
        {"a fixed-step frame stretched to 1/30 s", true, 1.0 / 30.0, 358.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        E().GetClock().SetFixedStep(c.fixedStep);
        MakeCamera({0, 0, 0});
        // Must come after MakeCamera, which runs a frame of its own and would use up the override
        // before the drag.
        E().GetClock().OverrideNextStep(c.frameSeconds);
        Drag({Touch{0, {100, 100}, {6, 0}, TouchPhase::Moved}});
        EXPECT_NEAR(HeadingDistance(Angles().y, c.expectedHeading), 0.0f, 1e-3f);
        camera->Destroy();
        RunFrames(1);
    }
}

// Each step turns about 6.2 degrees and tilts about 3.8. Twenty steps take the pitch from 20 to
// about -57, which reads as 303, so the run stays clear of the pole rule and tests roll alone.
TEST_F(CameraRotateGestureTest, DiagonalDragsNeverLeaveARoll) {
    MakeCamera({20, 40, 0});
    for (int i = 0; i < 20; ++i) {
        Drag({Touch{0, {100, 100}, {37, -23}, TouchPhase::Moved}});
        EXPECT_NEAR(HeadingDistance(Angles().z, 0.0f), 0.0f, 1e-3f) << "step " << i;
    }
}

// At six pixels a degree, the 24 pixels are worth four degrees: 88 would become 92, which reads
// back as pitch 88 with heading 180. That jump is over 90 inside the pole band.
TEST_F(CameraRotateGestureTest, DraggingOverThePoleHoldsTheHeading) {
    auto* gesture = MakeCamera({88, 0, 0});
    // Twelve pixels up: two degrees down, past straight down; the Euler split flips the
    // heading by 180, which the pole rule rejects.
    Drag({Touch{0, {100, 100}, {0, 24}, TouchPhase::Moved}});
    EXPECT_NEAR(HeadingDistance(Angles().y, 0.0f), 0.0f, 1e-3f);
    EXPECT_GT(Angles().x, 85.0f);
    EXPECT_LE(Angles().x, 90.0f);
    // The remembered heading must not take on the flipped 180 either, or later jumps would be
    // measured from the wrong side.
    EXPECT_NEAR(HeadingDistance(gesture->preAngleY, 0.0f), 0.0f, 1e-3f);
}

// One camera serves all the steps, so a turn wrongly made by an early phase would still show in
// the later checks.
TEST_F(CameraRotateGestureTest, OnlyAMovingFirstFingerTurnsTheView) {
    MakeCamera({0, 0, 0});
    for (TouchPhase phase : {TouchPhase::Began, TouchPhase::Stationary, TouchPhase::Ended}) {
        Drag({Touch{0, {100, 100}, {30, 30}, phase}});
    }
    EXPECT_NEAR(HeadingDistance(Angles().y, 0.0f), 0.0f, 1e-4f);
    // Second finger moving, first one still: nothing.
    Drag({Touch{0, {100, 100}, {0, 0}, TouchPhase::Stationary}, Touch{1, {200, 100}, {60, 0}, TouchPhase::Moved}});
    EXPECT_NEAR(HeadingDistance(Angles().y, 0.0f), 0.0f, 1e-4f);
    // Both moving: only the first counts.
    Drag({Touch{0, {100, 100}, {6, 0}, TouchPhase::Moved}, Touch{1, {200, 100}, {600, 0}, TouchPhase::Moved}});
    // Six pixels from the first finger give 359. Adding the second finger's 600 would have turned
    // the view a further 100 degrees.
    EXPECT_NEAR(HeadingDistance(Angles().y, 359.0f), 0.0f, 1e-3f);
}

TEST_F(CameraRotateGestureTest, GyroModeDisablesTheDragAtStart) {
    // Set before MakeCamera, because the frame run there is the one in which the gesture starts
    // and disables itself.
    AppObject::isGyroFlg() = true;
    auto* gesture = MakeCamera({0, 0, 0});
    EXPECT_FALSE(gesture->IsEnabled());
    Drag({Touch{0, {100, 100}, {60, 0}, TouchPhase::Moved}});
    EXPECT_NEAR(HeadingDistance(Angles().y, 0.0f), 0.0f, 1e-4f);
}

class BottomControlTest : public test::EngineTest {
protected:
    void Make() {
        camera = S().CreateObject("Main Camera");
        bar = S().CreateObject("BottomControl");
        control = bar->AddComponent<BottomControl>();
        // Assigned before the first frame, so the control already has its camera when it starts.
        control->mCameraObject = camera;
        RunFrames(1);
    }
    float BarHeading() const { return bar->GetTransform().GetLocalEulerAngles().y; }
    SceneObject* camera = nullptr;
    SceneObject* bar = nullptr;
    BottomControl* control = nullptr;
};

// The closed band includes both ends, 38 and 90. A pitch of 300 means looking up, so it lies
// outside the band and the bar follows.
TEST_F(BottomControlTest, BarFollowsTheHeadingOnlyOutsideTheClosedBand) {
    struct Case {
        float pitch;
        bool follows;
    } cases[] = {{38.0f, false}, {37.9f, true}, {90.0f, false}, {60.0f, false},
                 {89.9f, false}, {0.0f, true},  {300.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        Make();
        camera->GetTransform().SetLocalRotation(QuatFromEulerDegrees({c.pitch, 30.0f, 0.0f}));
        const float reported = camera->GetTransform().GetLocalEulerAngles().x;
        // The tolerance is a tenth of the gap between the 37.9 and 38 cases, so the readback
        // cannot confuse the two.
        ASSERT_NEAR(reported, c.pitch, 1e-2f);  // the pitch read back loses digits near the pole
        RunFrames(1);
        if (c.follows) {
            EXPECT_NEAR(HeadingDistance(BarHeading(), 30.0f), 0.0f, 1e-3f);
            // The reported difference is the turn applied in this frame: the whole 30 degrees when
            // following, and exactly 0 inside the band.
            EXPECT_NEAR(control->DiffAnglesY(), 30.0f, 1e-3f);
        } else {
            EXPECT_NEAR(HeadingDistance(BarHeading(), 0.0f), 0.0f, 1e-3f);
            EXPECT_EQ(control->DiffAnglesY(), 0.0f);
        }
        bar->Destroy();
        camera->Destroy();
        RunFrames(1);
    }
}

// While the band holds the bar, the heading it last followed must stay at 0. If it moved along
// with the camera, looking up at an unchanged 80 would show no difference and the bar would stay
// behind.
TEST_F(BottomControlTest, LookingUpAgainCatchesUpTheWholeTurnInOneStep) {
    Make();
    camera->GetTransform().SetLocalEulerAngles({60, 0, 0});
    RunFrames(1);
    for (float heading : {20.0f, 50.0f, 80.0f}) {
        camera->GetTransform().SetLocalEulerAngles({60, heading, 0});
        RunFrames(1);
        EXPECT_NEAR(HeadingDistance(BarHeading(), 0.0f), 0.0f, 1e-3f);
    }
    camera->GetTransform().SetLocalEulerAngles({10, 80, 0});
    RunFrames(1);
    EXPECT_NEAR(HeadingDistance(BarHeading(), 80.0f), 0.0f, 1e-3f);
    // Heading unchanged: no move at any pitch.
    RunFrames(5);
    // A difference applied again on each idle frame would carry the bar past 80.
    EXPECT_NEAR(HeadingDistance(BarHeading(), 80.0f), 0.0f, 1e-3f);
}

TEST_F(BottomControlTest, StereoModePlacesTheBackgroundAndHandHeldLeavesIt) {
    for (bool vr : {false, true}) {
        SCOPED_TRACE(vr);
        // The mode and the background must both be in place before Make, whose single frame does
        // the placing. The test never hands the background to the control.
        AppObject::isVRMode() = vr;
        SceneObject* background = S().CreateObject("BottomControlBG");
        background->GetTransform().SetPosition({1, 2, 3});
        Make();
        const glm::vec3 p = background->GetTransform().GetPosition();
        const glm::vec3 e = background->GetTransform().GetEulerAngles();
        if (vr) {
            EXPECT_NEAR(glm::distance(p, glm::vec3(0.02f, -0.35f, 0.25f)), 0.0f, 1e-5f);
            EXPECT_NEAR(e.x, 70.0f, 1e-3f);
        } else {
            // Compared exactly, since an untouched position has no rounding to allow for.
            EXPECT_EQ(p, glm::vec3(1, 2, 3));
            EXPECT_NEAR(HeadingDistance(e.x, 0.0f), 0.0f, 1e-4f);
        }
        // Removed before the next pass creates a second object with the same name, so the stereo
        // pass has just one background to place.
        background->Destroy();
        bar->Destroy();
        camera->Destroy();
        RunFrames(1);
    }
}

}  // namespace
}  // namespace vr360
