#include "engine/xr/DeviceOrientationPose.h"

#include <utility>

#include "engine/scene/EulerAngles.h"

namespace vr360 {
namespace {

glm::quat TurnAbout(double degrees, const glm::vec3& axis) {
    return glm::angleAxis(static_cast<float>(glm::radians(degrees)), axis);
}

// A turn about the vertical that takes `from`'s heading to `toHeadingDegrees`.
glm::quat HeadingTurn(const glm::quat& from, float toHeadingDegrees) {
    return QuatFromEulerDegrees({0.0f, toHeadingDegrees - EulerDegreesFromQuat(from).y, 0.0f});
}

}  // namespace

glm::quat DeviceOrientationToView(const DeviceOrientationReading& reading) {
    // In a right-handed frame with y up and the view along -z (alpha 0's north ahead): the
    // event's z-x'-y'' turns become turns about y (up), x and -z; the view then looks out of the
    // back of the screen (a quarter turn down about x, from the screen's normal), and the screen's
    // own rotation turns it back about the view's axis so that the screen's top stays up.
    const glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const glm::quat rightHanded = TurnAbout(reading.alphaDegrees, y) * TurnAbout(reading.betaDegrees, x) *
                                  TurnAbout(-reading.gammaDegrees, z) * TurnAbout(-90.0, x) *
                                  TurnAbout(-reading.screenAngleDegrees, z);
    // The engine's frame is the mirror image in z (left-handed, the view along +z): mirroring
    // turns a rotation's axis with the frame and its sense against it.
    return glm::normalize(glm::quat(rightHanded.w, -rightHanded.x, -rightHanded.y, rightHanded.z));
}

DeviceOrientationSource::DeviceOrientationSource(Reader reader, bool followsDeviceMotion)
    : mReader(std::move(reader)), mFollowsDeviceMotion(followsDeviceMotion) {}

void DeviceOrientationSource::Update(const Input& input, float deltaSeconds) {
    const std::optional<DeviceOrientationReading> reading = mReader ? mReader() : std::nullopt;
    if (!reading) {
        if (!mHasReading) mFallback.Update(input, deltaSeconds);
        return;
    }
    mView = DeviceOrientationToView(*reading);
    if (!mHasReading) {
        // The sensors take over where the view was: the heading goes on from there (0 unless
        // the view was turned), pitch and roll are the device's own.
        mHasReading = true;
        mWorldTurn = HeadingTurn(mView, EulerDegreesFromQuat(mFallback.Orientation()).y);
    }
}

glm::quat DeviceOrientationSource::Orientation() const {
    return mHasReading ? glm::normalize(mWorldTurn * mView) : mFallback.Orientation();
}

void DeviceOrientationSource::Recenter() {
    mFallback.Recenter();
    mWorldTurn = HeadingTurn(mView, 0.0f);
}

void DeviceOrientationSource::TurnTo(const glm::quat& orientation) {
    mFallback.TurnTo(orientation);
    // Only the heading: pitch and roll follow gravity, which the sensors measure.
    mWorldTurn = HeadingTurn(mView, EulerDegreesFromQuat(orientation).y);
}

}  // namespace vr360
