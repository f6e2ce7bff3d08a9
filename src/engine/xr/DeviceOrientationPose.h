#pragma once
// DeviceOrientationPose: the head pose of a browser on a phone, from the page's
// DeviceOrientationEvent (the browser build's platform source, xr/web/WebHeadPose.cpp). Kept
// apart from the page so that every build compiles and tests it; the page only hands readings in.
//
// A reading is the event's alpha, beta and gamma (degrees: the device's turn about the earth's
// vertical, about its own x axis, about its own y axis, applied z-x'-y'') with the screen's
// orientation angle (degrees, counter-clockwise from the device's natural portrait, as
// screen.orientation.angle). The view looks out of the back of the screen, the screen's top up:
// a portrait phone held upright looks straight ahead; turned to landscape (angle 90) and held
// upright, also straight ahead.
//
// DeviceOrientationSource turns readings into the engine's frame. The first reading's heading
// becomes heading 0, as a gyroscope starts straight ahead (the content's front), whatever the
// compass says; pitch and roll stay absolute (gravity). TurnTo turns the heading that later
// readings go on from. Until a first reading comes (no sensor, permission not yet given on the
// first tap), the desktop's mouse look and arrow keys move the view, so a browser without
// sensors is still usable.
//
// Threads: main thread only (the reader is called from Update).
// Failures: none; a reader that has nothing answers none, and the source stays where it was.

#include <functional>
#include <optional>

#include <glm/gtc/quaternion.hpp>

#include "engine/xr/HeadTracking.h"

namespace vr360 {

struct DeviceOrientationReading {
    double alphaDegrees = 0.0;
    double betaDegrees = 0.0;
    double gammaDegrees = 0.0;
    double screenAngleDegrees = 0.0;
};

// The view's orientation for a reading, in the engine's left-handed frame (y up, heading 0 along
// the earth's alpha-0 direction). Pure; any thread.
glm::quat DeviceOrientationToView(const DeviceOrientationReading& reading);

class DeviceOrientationSource : public HeadPoseSource {
public:
    using Reader = std::function<std::optional<DeviceOrientationReading>()>;
    // `reader`: the latest reading, or none before the first. `followsDeviceMotion`: whether the
    // device has motion sensors to follow (a phone's browser), known before a first reading comes
    // (the first run's mode is chosen before the first tap asks for permission).
    DeviceOrientationSource(Reader reader, bool followsDeviceMotion);

    const char* Name() const override { return "device orientation"; }
    bool FollowsDeviceMotion() const override { return mFollowsDeviceMotion || mHasReading; }
    void Update(const Input& input, float deltaSeconds) override;
    glm::quat Orientation() const override;
    void Recenter() override;
    void TurnTo(const glm::quat& orientation) override;
    bool HasReading() const { return mHasReading; }

private:
    Reader mReader;
    bool mFollowsDeviceMotion;
    bool mHasReading = false;
    glm::quat mView{1, 0, 0, 0};        // the latest reading's view, unturned
    glm::quat mWorldTurn{1, 0, 0, 0};   // about the vertical: the heading later readings go on from
    DesktopPoseSource mFallback;        // before the first reading
};

}  // namespace vr360
