// The browser's head pose: the page's DeviceOrientationEvent (web/vr360-web.js keeps the latest
// reading; the first tap asks for permission where the browser requires it) turned into the
// engine's frame by DeviceOrientationSource. A page without the glue, or a browser without motion
// sensors, gives no readings, and the desktop's mouse look and arrow keys move the view instead.

#include <emscripten.h>

#include <cmath>

#include "engine/Log.h"
#include "engine/xr/DeviceOrientationPose.h"

namespace vr360 {
namespace {

// One part of the latest reading (0 alpha, 1 beta, 2 gamma, 3 the screen's angle), or NaN when
// there is none yet. Parts one at a time: nothing crosses the wasm heap.
EM_JS(double, vr360_web_head_pose_part, (int part), {
    var web = typeof window !== 'undefined' ? window.vr360Web : undefined;
    var pose = web && web.headPose();
    if (!pose) return NaN;
    return [pose.alpha, pose.beta, pose.gamma, pose.screenAngle][part];
});

// Whether the browser runs on a device with motion sensors to follow (a phone or a tablet).
EM_JS(int, vr360_web_has_motion_sensors, (), {
    var web = typeof window !== 'undefined' ? window.vr360Web : undefined;
    return web && web.hasMotionSensors() ? 1 : 0;
});

std::optional<DeviceOrientationReading> LatestReading() {
    DeviceOrientationReading reading;
    reading.alphaDegrees = vr360_web_head_pose_part(0);
    if (std::isnan(reading.alphaDegrees)) return std::nullopt;
    reading.betaDegrees = vr360_web_head_pose_part(1);
    reading.gammaDegrees = vr360_web_head_pose_part(2);
    reading.screenAngleDegrees = vr360_web_head_pose_part(3);
    return reading;
}

}  // namespace

std::unique_ptr<HeadPoseSource> OpenPlatformPoseSource() {
    const bool sensors = vr360_web_has_motion_sensors() != 0;
    Log::Info(std::string("Head tracking: device orientation") +
              (sensors ? "" : " (no motion sensors seen yet: mouse look until a reading comes)"));
    return std::make_unique<DeviceOrientationSource>(LatestReading, sensors);
}

}  // namespace vr360
