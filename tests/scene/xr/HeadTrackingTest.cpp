// Head tracking through its one interface: the desktop stand-in driven by mouse and keys, the
// fixed pose, and a stand-in gyroscope (this machine has none), each followed by a camera with
// TrackedCamera on the engine's 60 Hz clock.

#include <cmath>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/EulerAngles.h"
#include "engine/xr/HeadTracking.h"
#include "engine/xr/TrackedCamera.h"
#include "support/EngineTestSupport.h"

namespace vr360 {
namespace {

// Where a view with this heading and pitch looks (heading 0 along +z, positive heading turns
// right, positive pitch looks down).
glm::vec3 LookDirection(float headingDegrees, float pitchDegrees) {
    const float h = glm::radians(headingDegrees), p = glm::radians(pitchDegrees);
    return {std::sin(h) * std::cos(p), -std::sin(p), std::cos(h) * std::cos(p)};
}

// A gyroscope stand-in: turns at a constant rate about the vertical axis, integrated per frame
// from the frame time it is handed, as the sensor source does with its readings.
class SpinningGyroSource : public HeadPoseSource {
public:
    explicit SpinningGyroSource(float degreesPerSecond) : mRate(degreesPerSecond) {}
    const char* Name() const override { return "gyroscope stand-in"; }
    void Update(const Input&, float deltaSeconds) override {
        mOrientation = mOrientation * glm::angleAxis(glm::radians(mRate * deltaSeconds), glm::vec3(0, 1, 0));
        ++updates;
    }
    glm::quat Orientation() const override { return mOrientation; }
    void Recenter() override { mOrientation = glm::quat(1, 0, 0, 0); }
    int updates = 0;

private:
    float mRate;
    glm::quat mOrientation{1, 0, 0, 0};
};

class HeadTrackingTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        HeadTracking::Current().Hold(std::nullopt);
        camera = S().CreateObject("Main Camera");
        camera->AddComponent<Camera>();
    }
    void TearDown() override {
        EngineTest::TearDown();
    }

    template <class Source>
    Source* Use(std::unique_ptr<Source> source) {
        Source* raw = source.get();
        HeadTracking::Current().SetSource(std::move(source));
        return raw;
    }

    Input& In() { return E().GetInput(); }
    glm::vec3 CameraLooks() const { return camera->GetTransform().Forward(); }

    // Runs one frame with `set` applied to the input first.
    void Frame(const std::function<void(Input&)>& set = {}) {
        if (set) set(In());
        RunFrames(1);
    }
    void MoveMouseBy(glm::vec2 delta) {
        Frame([&](Input& in) { in.SetMousePosition(in.MousePosition() + delta); });
    }
    void HoldKey(Key key, int frames) {
        for (int i = 0; i < frames; ++i) Frame([&](Input& in) { in.SetKey(key, true); });
        Frame([&](Input& in) { in.SetKey(key, false); });
    }
    void TapKey(Key key) { HoldKey(key, 1); }

    SceneObject* camera = nullptr;
};

void ExpectLooks(const glm::vec3& actual, float heading, float pitch) {
    const glm::vec3 expected = LookDirection(heading, pitch);
    EXPECT_NEAR(glm::dot(actual, expected), 1.0f, 1e-5f)
        << "looks (" << actual.x << ", " << actual.y << ", " << actual.z << "), expected heading " << heading
        << " pitch " << pitch;
}

TEST_F(HeadTrackingTest, DesktopMouseLooksOnlyWhileTheRightButtonIsHeldOrAfterTheToggleKey) {
    Use(std::make_unique<DesktopPoseSource>());
    camera->AddComponent<TrackedCamera>();
    Frame([](Input& in) { in.SetMousePosition({160, 120}); });
    ExpectLooks(CameraLooks(), 0, 0);

    MoveMouseBy({50, 0});  // no button: the pointer is just a pointer
    ExpectLooks(CameraLooks(), 0, 0);

    In().SetMouseButton(MouseButton::Right, true);
    MoveMouseBy({50, 0});  // 0.2° a pixel: right turns right
    ExpectLooks(CameraLooks(), 10, 0);
    MoveMouseBy({0, 25});  // screen y grows upwards: moving up looks up
    ExpectLooks(CameraLooks(), 10, -5);
    In().SetMouseButton(MouseButton::Right, false);
    MoveMouseBy({-200, 0});
    ExpectLooks(CameraLooks(), 10, -5);

    TapKey(Key::M);  // mouse look on without a button
    MoveMouseBy({-100, -50});
    ExpectLooks(CameraLooks(), -10, 5);
    TapKey(Key::M);  // and off again
    MoveMouseBy({300, 0});
    ExpectLooks(CameraLooks(), -10, 5);
}

TEST_F(HeadTrackingTest, DesktopArrowKeysTurnAtNinetyDegreesASecondAndPitchStopsShortOfThePoles) {
    auto* desktop = Use(std::make_unique<DesktopPoseSource>());
    camera->AddComponent<TrackedCamera>();
    struct Step {
        Key key;
        int frames;
        float heading, pitch;  // afterwards
    } steps[] = {
        {Key::Right, 30, 45, 0},    // half a second
        {Key::Left, 90, -90, 0},    // through heading 0 into the 270s
        {Key::Up, 30, -90, -45},    // up looks up
        {Key::Down, 240, -90, 89},  // held long: stops at 89° down
        {Key::Up, 360, -90, -89},   // and at 89° up
    };
    for (const Step& s : steps) {
        HoldKey(s.key, s.frames);
        ExpectLooks(CameraLooks(), s.heading, s.pitch);
    }
    desktop->Recenter();
    Frame();
    ExpectLooks(CameraLooks(), 0, 0);
}

TEST_F(HeadTrackingTest, TheSourceAdvancesOncePerFrameHoweverManyCamerasFollowIt) {
    auto* gyro = Use(std::make_unique<SpinningGyroSource>(90.0f));
    camera->AddComponent<TrackedCamera>();
    // Stereo: a second eye following the same head.
    SceneObject* other = S().CreateObject("Other Eye");
    other->AddComponent<Camera>();
    other->AddComponent<TrackedCamera>();
    const int before = gyro->updates;
    RunFrames(60);
    EXPECT_EQ(gyro->updates - before, 60);
    ExpectLooks(CameraLooks(), 90, 0);
    ExpectLooks(other->GetTransform().Forward(), 90, 0);
}

TEST_F(HeadTrackingTest, FixedPoseAndHoldAreFollowedAndADisabledTrackerLeavesTheCamera) {
    auto* fixed = Use(std::make_unique<FixedPoseSource>());
    EXPECT_STREQ(HeadTracking::Current().Source().Name(), "fixed");
    fixed->SetOrientation(QuatFromEulerDegrees({20, 120, 0}));
    // The first frame after enabling already shows the tracked view.
    auto* tracked = camera->AddComponent<TrackedCamera>();
    ExpectLooks(CameraLooks(), 120, 20);

    fixed->SetOrientation(QuatFromEulerDegrees({-30, 200, 0}));
    Frame();
    ExpectLooks(CameraLooks(), 200, -30);

    // A held orientation wins over the source until released.
    HeadTracking::Current().Hold(QuatFromEulerDegrees({0, 45, 0}));
    Frame();
    ExpectLooks(CameraLooks(), 45, 0);
    HeadTracking::Current().Hold(std::nullopt);
    Frame();
    ExpectLooks(CameraLooks(), 200, -30);

    // Finger-drag mode: the tracker is off and the camera keeps what it is given.
    tracked->SetEnabled(false);
    camera->GetTransform().SetLocalEulerAngles({0, 10, 0});
    fixed->SetOrientation(QuatFromEulerDegrees({0, 300, 0}));
    RunFrames(3);
    ExpectLooks(CameraLooks(), 10, 0);
    tracked->SetEnabled(true);
    ExpectLooks(CameraLooks(), 300, 0);
}

}  // namespace
}  // namespace vr360
