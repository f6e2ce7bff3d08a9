// The browser's head pose from DeviceOrientationEvent readings: where the view looks for a phone
// held in the usual ways (a table), and the source's life: the desktop's keys before the first
// reading, the heading starting where the view was, pitch kept by gravity through turns and
// recentring.

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/scene/EulerAngles.h"
#include "engine/xr/DeviceOrientationPose.h"

namespace vr360 {
namespace {

glm::vec3 Forward(const glm::quat& q) { return q * glm::vec3(0, 0, 1); }
glm::vec3 Up(const glm::quat& q) { return q * glm::vec3(0, 1, 0); }

void ExpectNear(const glm::vec3& got, const glm::vec3& want, const char* what) {
    EXPECT_LT(glm::length(got - want), 1e-3f) << what << ": (" << got.x << ", " << got.y << ", " << got.z
                                              << "), wanted (" << want.x << ", " << want.y << ", " << want.z << ")";
}

struct HeldPhone {
    const char* how;
    DeviceOrientationReading reading;
    glm::vec3 forward;  // engine frame: +z the earth's alpha-0 direction (north), +x east, +y up
    glm::vec3 up;
};

TEST(DeviceOrientationToViewTest, PhonesHeldTheUsualWaysLookWhereTheirBacksPoint) {
    const float s = std::sqrt(0.5f);
    const HeldPhone phones[] = {
        {"portrait, upright, facing north", {0, 90, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"portrait, upright, turned left to the west", {90, 90, 0, 0}, {-1, 0, 0}, {0, 1, 0}},
        {"portrait, upright, turned right to the east", {270, 90, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {"portrait, flat on a table, face up", {0, 0, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        {"portrait, tipped back to look 45 degrees up", {0, 135, 0, 0}, {0, s, s}, {0, s, -s}},
        {"portrait, standing on its right edge, screen to the east", {0, 0, 90, 0}, {-1, 0, 0}, {0, 0, 1}},
        {"landscape (top to the left), upright, facing east", {0, 0, -90, 90}, {1, 0, 0}, {0, 1, 0}},
        {"landscape (top to the left), upright, facing north", {90, 0, -90, 90}, {0, 0, 1}, {0, 1, 0}},
        {"landscape (top to the right), upright, facing west", {0, 0, 90, -90}, {-1, 0, 0}, {0, 1, 0}},
        {"landscape (top to the right), upright, facing west, angle 270", {0, 0, 90, 270}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const HeldPhone& phone : phones) {
        SCOPED_TRACE(phone.how);
        const glm::quat view = DeviceOrientationToView(phone.reading);
        ExpectNear(Forward(view), phone.forward, "forward");
        ExpectNear(Up(view), phone.up, "up");
    }
}

class DeviceOrientationSourceTest : public ::testing::Test {
protected:
    std::optional<DeviceOrientationReading> reading;
    DeviceOrientationSource source{[this] { return reading; }, false};
    Input input;

    void Frame() {
        source.Update(input, 1.0f / 60.0f);
        input.EndFrame();
    }
    glm::vec3 Euler() const { return EulerDegreesFromQuat(source.Orientation()); }
    float Pitch() const {
        const float x = Euler().x;
        return x > 180.0f ? x - 360.0f : x;
    }
};

TEST_F(DeviceOrientationSourceTest, BeforeTheFirstReadingTheArrowKeysTurnTheViewAndNoMotionIsFollowed) {
    for (int i = 0; i < 30; ++i) {
        input.SetKey(Key::Right, true);
        Frame();
    }
    input.SetKey(Key::Right, false);
    Frame();
    EXPECT_NEAR(Euler().y, 45.0f, 1.0f);
    EXPECT_FALSE(source.FollowsDeviceMotion());
    EXPECT_TRUE(DeviceOrientationSource([] { return std::nullopt; }, true).FollowsDeviceMotion());
}

TEST_F(DeviceOrientationSourceTest, TheSensorsTakeOverAtTheHeadingTheViewHadAndTurnItFromThere) {
    Frame();
    // Facing west and tipped 20 degrees up: the heading starts at the view's (0), the pitch is
    // the phone's own.
    reading = DeviceOrientationReading{90, 110, 0, 0};
    Frame();
    EXPECT_TRUE(source.FollowsDeviceMotion());
    EXPECT_NEAR(WrapDegrees360(Euler().y + 180.0f) - 180.0f, 0.0f, 0.01f);
    EXPECT_NEAR(Pitch(), -20.0f, 0.01f);
    // Turned 30 degrees to the right (alpha falls): the view turns right by as much.
    reading->alphaDegrees = 60;
    Frame();
    EXPECT_NEAR(Euler().y, 30.0f, 0.01f);
    // A frame without a new reading keeps the last one.
    const glm::quat before = source.Orientation();
    reading.reset();
    Frame();
    EXPECT_GT(std::abs(glm::dot(source.Orientation(), before)), 0.99999f);
    // The keys no longer turn a view that follows the phone.
    input.SetKey(Key::Left, true);
    Frame();
    EXPECT_NEAR(Euler().y, 30.0f, 0.01f);
}

TEST_F(DeviceOrientationSourceTest, TurningAndRecentringMoveTheHeadingOnlyAndLaterMotionGoesOnFromThere) {
    reading = DeviceOrientationReading{0, 100, 0, 0};  // 10 degrees up
    Frame();
    // Turned to a target 90 degrees right and 40 down: the heading follows, the pitch stays the
    // phone's (gravity says where down is).
    source.TurnTo(QuatFromEulerDegrees({40.0f, 90.0f, 0.0f}));
    EXPECT_NEAR(Euler().y, 90.0f, 0.01f);
    EXPECT_NEAR(Pitch(), -10.0f, 0.01f);
    reading->alphaDegrees = -15;  // 15 degrees further right
    Frame();
    EXPECT_NEAR(Euler().y, 105.0f, 0.01f);
    source.Recenter();
    EXPECT_NEAR(WrapDegrees360(Euler().y + 180.0f) - 180.0f, 0.0f, 0.01f);
    EXPECT_NEAR(Pitch(), -10.0f, 0.01f);

    // Through the head tracking: recentring the heading leaves the phone's pitch.
    HeadTracking tracking;
    auto owned = std::make_unique<DeviceOrientationSource>([this] { return reading; }, true);
    DeviceOrientationSource* phone = owned.get();
    tracking.SetSource(std::move(owned));
    reading = DeviceOrientationReading{200, 70, 0, 0};  // 20 degrees down
    tracking.Update(input, 1.0f / 60.0f, 1);
    reading->alphaDegrees = 150;  // 50 degrees right
    tracking.Update(input, 1.0f / 60.0f, 2);
    EXPECT_NEAR(EulerDegreesFromQuat(tracking.Orientation()).y, 50.0f, 0.01f);
    tracking.RecenterHeading();
    const glm::vec3 recentred = EulerDegreesFromQuat(tracking.Orientation());
    EXPECT_NEAR(WrapDegrees360(recentred.y + 180.0f) - 180.0f, 0.0f, 0.01f);
    EXPECT_NEAR(recentred.x, 20.0f, 0.01f);
    EXPECT_TRUE(phone->HasReading());
}

}  // namespace
}  // namespace vr360
