/*
 * Computes a reticle's centre and radii in viewport pixels. Both public functions project the gaze
 * point, give up when it is not in front of the view, work out a ring diameter in their own way
 * and leave the proportions to FromDiameter.
 */
#include "engine/xr/ReticleLayout.h"

#include <algorithm>
#include <cmath>

#include <glm/trigonometric.hpp>
#include <glm/vec4.hpp>

#include "engine/gaze/Reticle.h"

namespace vr360 {
namespace {

std::optional<glm::vec2> ProjectToViewport(const glm::vec3& world, const glm::mat4& viewProjection,
                                           const Rect& viewport) {
    const glm::vec4 clip = viewProjection * glm::vec4(world, 1.0f);
    // Dividing by a w of zero or less would fail or mirror a point behind the view onto the
    // screen.
    if (clip.w <= 1e-6f) return std::nullopt;
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // Relative to the viewport's corner, whose x and y are not added: the middle of an 800 x 600
    // viewport is (400, 300).
    return glm::vec2((ndc.x * 0.5f + 0.5f) * viewport.width, (ndc.y * 0.5f + 0.5f) * viewport.height);
}

ReticleLayout FromDiameter(glm::vec2 centre, float ringDiameterPixels) {
    const float outer = ringDiameterPixels * 0.5f;
    const float width = std::max(kMinReticleStrokePixels, ringDiameterPixels * Reticle::kRingWidthShare);
    const float dot = std::max(kMinReticleStrokePixels, ringDiameterPixels * Reticle::kDotShare);
    ReticleLayout layout;
    layout.centrePixels = centre;
    // Grows the ring when the minimum strokes would not fit. For diameter 0, width and dot are
    // both 2.5, so outer is 5, inner 2.5 and the dot's radius 1.25, which keeps a gap between
    // them.
    layout.ringOuterRadiusPixels = std::max(outer, width + dot);
    layout.ringInnerRadiusPixels = layout.ringOuterRadiusPixels - width;
    layout.dotRadiusPixels = dot * 0.5f;
    return layout;
}

}  // namespace

std::optional<ReticleLayout> LayoutReticleInEye(float ringDiameterDegrees, const glm::vec3& gazePointWorld,
                                                const glm::mat4& projection, const glm::mat4& viewProjection,
                                                const Rect& viewportPixels) {
    const auto centre = ProjectToViewport(gazePointWorld, viewProjection, viewportPixels);
    if (!centre) return std::nullopt;
    // Near the view's centre a tan-angle maps linearly onto the viewport: y_ndc = P11 · tan.
    const float halfAngle = glm::radians(std::max(0.0f, ringDiameterDegrees) * 0.5f);
    // A 2 degree ring with P11 = 1 and a height of 1000 gives 2 · tan(1°) · 500, about 17.5
    // pixels.
    const float diameter = 2.0f * std::tan(halfAngle) * std::abs(projection[1][1]) * viewportPixels.height * 0.5f;
    return FromDiameter(*centre, diameter);
}

std::optional<ReticleLayout> LayoutReticleOnScreen(float ringDiameterScreenShare, const glm::vec3& gazePointWorld,
                                                   const glm::mat4& viewProjection, const Rect& viewportPixels,
                                                   glm::vec2 screenPixels) {
    const auto centre = ProjectToViewport(gazePointWorld, viewProjection, viewportPixels);
    if (!centre) return std::nullopt;
    // The shorter side is used, so turning the screen keeps the size: a share of 0.05 on 1920 x
    // 1080 is 54 pixels.
    const float diameter = std::max(0.0f, ringDiameterScreenShare) * std::min(screenPixels.x, screenPixels.y);
    return FromDiameter(*centre, diameter);
}

}  // namespace vr360
