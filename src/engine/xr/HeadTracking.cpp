/*
 * Turns mouse and key input into a pitch and heading, and puts one replaceable source behind the
 * orientation that callers read. The source is opened on first use and updated once per frame,
 * during a hold too. A held orientation hides the source until it is cleared or released.
 */
#include "engine/xr/HeadTracking.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/input/Input.h"
#include "engine/scene/EulerAngles.h"

namespace vr360 {

void DesktopPoseSource::Update(const Input& input, float deltaSeconds) {
    if (input.GetKeyDown(Key::M)) mToggled = !mToggled;
    if (mToggled || input.GetMouseButton(MouseButton::Right)) {
        const glm::vec2 delta = input.MouseDelta();
        mHeadingDegrees += delta.x * kMouseDegreesPerPixel;
        mPitchDegrees -= delta.y * kMouseDegreesPerPixel;  // mouse up looks up (negative pitch)
    }
    const float step = kKeyDegreesPerSecond * deltaSeconds;
    if (input.GetKey(Key::Left)) mHeadingDegrees -= step;
    if (input.GetKey(Key::Right)) mHeadingDegrees += step;
    if (input.GetKey(Key::Up)) mPitchDegrees -= step;
    if (input.GetKey(Key::Down)) mPitchDegrees += step;
    // Stopping short of 90 keeps heading and roll from becoming the same turn.
    mPitchDegrees = std::clamp(mPitchDegrees, -kMaxPitchDegrees, kMaxPitchDegrees);
    mHeadingDegrees = WrapDegrees360(mHeadingDegrees);
}

glm::quat DesktopPoseSource::Orientation() const {
    return QuatFromEulerDegrees({mPitchDegrees, mHeadingDegrees, 0.0f});
}

void DesktopPoseSource::TurnTo(const glm::quat& orientation) {
    const glm::vec3 euler = EulerDegreesFromQuat(orientation);
    // Brought to -180..180 before the clamp: 350 becomes -10, where clamping 350 itself would give
    // 89.
    float pitch = WrapDegrees360(euler.x);
    if (pitch > 180.0f) pitch -= 360.0f;
    mPitchDegrees = std::clamp(pitch, -kMaxPitchDegrees, kMaxPitchDegrees);
    mHeadingDegrees = WrapDegrees360(euler.y);
}

HeadTracking& HeadTracking::Current() { return Engine::Current().Owned<HeadTracking>(); }

void HeadTracking::SetSource(std::unique_ptr<HeadPoseSource> source) {
    mSource = std::move(source);
    // Lets the new source update even in a frame that already updated the old one.
    mLastFrame.reset();
}

HeadPoseSource& HeadTracking::Source() {
    if (!mSource) mSource = OpenPlatformPoseSource();
    return *mSource;
}

void HeadTracking::Update(const Input& input, float deltaSeconds, std::uint64_t frame) {
    if (mLastFrame && *mLastFrame == frame) return;
    mLastFrame = frame;
    Source().Update(input, deltaSeconds);
}

glm::quat HeadTracking::Orientation() { return mHeld ? *mHeld : Source().Orientation(); }

void HeadTracking::TurnHeadingTo(float degrees) {
    auto turned = [degrees](const glm::quat& orientation) {
        // Multiplying from the left turns about the world's vertical: from heading 30 to 0 is a
        // turn of -30.
        const float heading = EulerDegreesFromQuat(orientation).y;
        return QuatFromEulerDegrees({0.0f, degrees - heading, 0.0f}) * orientation;
    };
    if (mHeld) mHeld = turned(*mHeld);
    HeadPoseSource& source = Source();
    const glm::quat target = turned(source.Orientation());
    // The source is asked afterwards whether it turned: below 0.9999, about 1.6 degrees off, it
    // did not. The absolute value is needed because q and -q are the same rotation.
    source.TurnTo(target);
    // A source that only measures motion keeps its own orientation: it starts over instead.
    if (std::abs(glm::dot(source.Orientation(), target)) < 0.9999f) source.Recenter();
}

void HeadTracking::Release() {
    // Comes before the reset, which drops the held orientation.
    if (mHeld) Source().TurnTo(*mHeld);
    mHeld.reset();
}

}  // namespace vr360
