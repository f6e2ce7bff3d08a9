/*
 * Gives each eye half the screen's width and picks the half-angle it draws with, from the
 * arguments alone.
 */
#include "engine/xr/EyeLayout.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/xr/ViewerProfile.h"

namespace vr360 {

Rect EyeViewport(Eye eye, int width, int height) {
    const float eyeWidth = static_cast<float>(width) * 0.5f;
    // On 1000 × 2000 pixels an eye is 500 × 500, its bottom edge at 750.
    const float eyeHeight = std::min(static_cast<float>(height), eyeWidth * kMaxEyeTallness);
    return Rect{EyeSlot(eye) * eyeWidth, (static_cast<float>(height) - eyeHeight) * 0.5f, eyeWidth, eyeHeight};
}

float EyeHalfFieldOfView(const Camera& camera, const ViewerProfile& profile) {
    const float own = camera.viewerFieldOfView;
    return own > 0.0f ? std::min(own, profile.fieldOfViewDegrees) : profile.fieldOfViewDegrees;
}

}  // namespace vr360
