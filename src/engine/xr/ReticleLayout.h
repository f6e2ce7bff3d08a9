#pragma once
// ReticleLayout: where the reticle and its ring land in one view, and how big they are, in the
// pixels of that view's viewport.
//
// The centre is the gaze point (the reticle's world position) projected through the view, so
// in the stereo mode each eye sees it with that eye's own disparity: it lies at the depth of
// what the gaze ray hits instead of at infinity. Sizes are the Reticle's settings (an angle of
// the eye's view through a viewer, a share of the screen on a hand-held one) with its
// proportions, kept above a minimum in pixels so that a small window still shows a ring.
//
// Pure functions; any thread.

#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/Screen.h"

namespace vr360 {

struct ReticleLayout {
    glm::vec2 centrePixels{0.0f};  // from the viewport's bottom left
    float dotRadiusPixels = 0.0f;
    float ringInnerRadiusPixels = 0.0f;
    float ringOuterRadiusPixels = 0.0f;
};

// The smallest ring width and dot diameter drawn, in pixels.
inline constexpr float kMinReticleStrokePixels = 2.5f;

// Through a viewer's lens: `viewProjection` of the eye, whose vertical scale (`projection[1][1]`)
// turns the ring's angle into the viewport's height. None when the point is behind the eye.
std::optional<ReticleLayout> LayoutReticleInEye(float ringDiameterDegrees, const glm::vec3& gazePointWorld,
                                                const glm::mat4& projection, const glm::mat4& viewProjection,
                                                const Rect& viewportPixels);

// On a hand-held screen of `screenPixels`. None when the point is behind the camera.
std::optional<ReticleLayout> LayoutReticleOnScreen(float ringDiameterScreenShare, const glm::vec3& gazePointWorld,
                                                   const glm::mat4& viewProjection, const Rect& viewportPixels,
                                                   glm::vec2 screenPixels);

}  // namespace vr360
