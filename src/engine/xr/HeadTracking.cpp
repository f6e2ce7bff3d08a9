/*
 * Turns mouse, key and gyroscope input into a head orientation and serves it through one shared
 * HeadTracking object. Its Update advances the current source at most once per frame number;
 * Orientation then reports either the held quaternion or the source's own. The desktop source
 * accumulates two angles and builds its quaternion on demand, while the sensor source integrates
 * turn rates straight into a quaternion. A source is made only when one is first needed, so a
 * SetSource call before that keeps the sensor from being opened.
 */
#include "engine/xr/HeadTracking.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "engine/Log.h"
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
    // Stopping short of 90 degrees keeps the view from tipping over the vertical, where heading
    // would lose its meaning.
    mPitchDegrees = std::clamp(mPitchDegrees, -kMaxPitchDegrees, kMaxPitchDegrees);
    mHeadingDegrees = WrapDegrees360(mHeadingDegrees);
}

glm::quat DesktopPoseSource::Orientation() const {
    return QuatFromEulerDegrees({mPitchDegrees, mHeadingDegrees, 0.0f});
}

void DesktopPoseSource::TurnTo(const glm::quat& orientation) {
    const glm::vec3 euler = EulerDegreesFromQuat(orientation);
    float pitch = WrapDegrees360(euler.x);
    // Brings the pitch back to a signed angle before the clamp: 350 becomes -10, whereas clamping
    // 350 directly would give 89.
    if (pitch > 180.0f) pitch -= 360.0f;
    mPitchDegrees = std::clamp(pitch, -kMaxPitchDegrees, kMaxPitchDegrees);
    mHeadingDegrees = WrapDegrees360(euler.y);
}

// Takes the first gyroscope that opens. On success the sensor subsystem stays started and the
// destructor shuts it down; on failure it is shut down here.
std::unique_ptr<SensorPoseSource> SensorPoseSource::Open() {
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) return nullptr;
    for (int i = 0; i < SDL_NumSensors(); ++i) {
        if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_GYRO) continue;
        if (SDL_Sensor* sensor = SDL_SensorOpen(i)) {
            Log::Info(std::string("Head tracking: gyroscope ") + (SDL_SensorGetName(sensor) ? SDL_SensorGetName(sensor) : ""));
            return std::unique_ptr<SensorPoseSource>(new SensorPoseSource(sensor));
        }
    }
    SDL_QuitSubSystem(SDL_INIT_SENSOR);
    return nullptr;
}

SensorPoseSource::~SensorPoseSource() {
    SDL_SensorClose(static_cast<SDL_Sensor*>(mSensor));
    SDL_QuitSubSystem(SDL_INIT_SENSOR);
}

void SensorPoseSource::Update(const Input&, float deltaSeconds) {
    SDL_SensorUpdate();
    float data[3] = {0, 0, 0};
    // A failed read leaves the orientation as it was.
    if (SDL_SensorGetData(static_cast<SDL_Sensor*>(mSensor), data, 3) != 0) return;
    // Device axes (portrait: x right, y up, z out of the screen; right-handed, rad/s) turned to
    // a landscape screen and then to the engine's left-handed frame with z into the screen.
    const glm::vec3 omega(data[1], -data[0], data[2]);
    const float rate = glm::length(omega);
    // Also guards the division by `rate` below.
    if (rate <= 1e-6f || deltaSeconds <= 0.0f) return;
    // Multiplied on the right because the rates are about the device's own, already turned axes.
    // At 1 rad/s a frame of 0.016 s adds 0.016 rad. Normalising stops rounding errors from piling
    // up.
    mOrientation = glm::normalize(mOrientation * glm::angleAxis(rate * deltaSeconds, omega / rate));
}

HeadTracking& HeadTracking::Get() {
    static HeadTracking tracking;
    return tracking;
}

void HeadTracking::SetSource(std::unique_ptr<HeadPoseSource> source) {
    mSource = std::move(source);
    // Lets the new source be updated even within a frame the old one already had.
    mLastFrame.reset();
}

HeadPoseSource& HeadTracking::Source() {
    if (!mSource) {
        if (auto sensor = SensorPoseSource::Open()) {
            mSource = std::move(sensor);
        } else {
            mSource = std::make_unique<DesktopPoseSource>();
        }
    }
    return *mSource;
}

void HeadTracking::Update(const Input& input, float deltaSeconds, std::uint64_t frame) {
    // A second pass in the same frame would integrate the same motion twice.
    if (mLastFrame && *mLastFrame == frame) return;
    mLastFrame = frame;
    Source().Update(input, deltaSeconds);
}

glm::quat HeadTracking::Orientation() { return mHeld ? *mHeld : Source().Orientation(); }

void HeadTracking::Release() {
    // Must come before the reset, which discards the held orientation.
    if (mHeld) Source().TurnTo(*mHeld);
    mHeld.reset();
}

}  // namespace vr360
