/*
 * Turns a camera's fractions, angles and transform into pixels, matrices and rays. Each result
 * builds on the one before: the aspect comes from the pixel rectangle, the vertical angle from the
 * aspect, and the projection from both, so a new screen size reaches them all without anything
 * being cached. Converting a point to the screen and a pixel to a ray use the same matrices and
 * rectangle in opposite directions. The two static lookups search the current engine's scene anew
 * on each call.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/Engine.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {

Rect Camera::GetPixelRect() const {
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    // Clipped to the screen, as the platform does.
    const float x0 = std::clamp(mRect.x, 0.0f, 1.0f), y0 = std::clamp(mRect.y, 0.0f, 1.0f);
    // Edges are clamped, not the width: x = -0.25 with width 0.5 leaves 0 to 0.25, which is 200
    // pixels of an 800 pixel screen. A rectangle wholly off the screen ends with size zero.
    const float x1 = std::clamp(mRect.x + mRect.width, 0.0f, 1.0f), y1 = std::clamp(mRect.y + mRect.height, 0.0f, 1.0f);
    return {x0 * w, y0 * h, (x1 - x0) * w, (y1 - y0) * h};
}

float Camera::GetAspect() const {
    const Rect r = GetPixelRect();
    // An empty viewport counts as square, which avoids a division by zero here and in the
    // projection.
    return r.height > 0.0f ? r.width / r.height : 1.0f;
}

glm::mat4 Camera::GetViewMatrix() const {
    // Scale is not part of a view.
    const Transform& t = GetTransform();
    const glm::mat4 world = glm::translate(glm::mat4(1.0f), t.GetPosition()) * glm::mat4_cast(t.GetRotation());
    return glm::inverse(world);
}

float Camera::VerticalFieldOfView() const {
    const float aspect = GetAspect();
    if (!fieldOfViewOnShorterSide || aspect >= 1.0f || aspect <= 0.0f) return fieldOfView;
    // Widens the half-angle's tangent by the aspect: 60 degrees at aspect 0.5 gives tan 30 / 0.5 =
    // 1.155, so about 98 degrees vertically.
    return 2.0f * glm::degrees(std::atan(std::tan(glm::radians(fieldOfView * 0.5f)) / aspect));
}

glm::mat4 Camera::GetProjectionMatrix() const {
    // Left-handed camera space (+z forward) straight into GL's clip space: no mirroring.
    return glm::perspectiveLH_NO(glm::radians(VerticalFieldOfView()), GetAspect(), nearClipPlane, farClipPlane);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const glm::vec4 clip = GetViewProjectionMatrix() * glm::vec4(world, 1.0f);
    const glm::vec3 local(GetViewMatrix() * glm::vec4(world, 1.0f));
    const Rect r = GetPixelRect();
    // Keeps the division finite for points level with the camera. Behind it w is negative and x
    // and y come out mirrored, so callers must look at z before using them.
    const float w = std::abs(clip.w) > 1e-6f ? clip.w : 1e-6f;
    const glm::vec2 ndc(clip.x / w, clip.y / w);
    return {r.x + (ndc.x * 0.5f + 0.5f) * r.width, r.y + (ndc.y * 0.5f + 0.5f) * r.height, local.z};
}

Ray Camera::ScreenPointToRay(const glm::vec2& screenPixel) const {
    const Rect r = GetPixelRect();
    const glm::vec2 ndc(r.width > 0 ? (screenPixel.x - r.x) / r.width * 2.0f - 1.0f : 0.0f,
                        r.height > 0 ? (screenPixel.y - r.y) / r.height * 2.0f - 1.0f : 0.0f);
    const glm::mat4 inverse = glm::inverse(GetViewProjectionMatrix());
    glm::vec4 nearPoint = inverse * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 farPoint = inverse * glm::vec4(ndc, 1.0f, 1.0f);
    // Undoes the perspective division; without it the two points would not be positions in the
    // world.
    nearPoint /= nearPoint.w;
    farPoint /= farPoint.w;
    const glm::vec3 origin = GetTransform().GetPosition();
    return {origin, glm::normalize(glm::vec3(farPoint) - glm::vec3(nearPoint))};
}

bool Camera::SeesBounds(const Bounds& b) const { return BoundsInFrustum(GetViewProjectionMatrix(), b); }

bool BoundsInFrustum(const glm::mat4& m, const Bounds& b) {
    // The box is outside when all its corners lie beyond one of the six clip planes.
    std::array<glm::vec4, 8> corners;
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: i = 5 (binary 101) takes max x, min y and max z.
        corners[i] = m * glm::vec4((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y,
                                   (i & 4) ? b.max.z : b.min.z, 1.0f);
    }
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            bool allOutside = true;
            for (const glm::vec4& c : corners) {
                // Compared with w undivided, so corners behind the camera are judged correctly
                // too.
                if (sign * c[axis] <= c.w) {
                    allOutside = false;
                    break;
                }
            }
            if (allOutside) return false;
        }
    }
    return true;
}

std::vector<Camera*> Camera::AllCameras() {
    std::vector<Camera*> cameras;
    if (!Engine::HasCurrent()) return cameras;
    for (Camera* c : Engine::Current().GetScene().FindComponents<Camera>()) {
        if (c->IsActiveAndEnabled()) cameras.push_back(c);
    }
    // Stable, so cameras of equal depth keep the order the scene lists them in.
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return cameras;
}

Camera* Camera::Main() {
    std::vector<Camera*> cameras;
    if (!Engine::HasCurrent()) return nullptr;
    for (Camera* c : Engine::Current().GetScene().FindComponents<Camera>()) {
        if (!c->IsActiveAndEnabled()) continue;
        if (c->GetSceneObject()->GetTag() == "MainCamera") return c;
        cameras.push_back(c);
    }
    return cameras.empty() ? nullptr : cameras.front();
}

}  // namespace vr360
