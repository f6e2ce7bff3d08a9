#pragma once
// Camera: a perspective view of the scene from its object's transform (looking along the
// object's +z, x right, y up: the engine's left-handed frame), drawn into a rectangle of the
// screen given in fractions (x, y, width, height from the bottom left; the whole screen is
// (0, 0, 1, 1)). The aspect follows that rectangle's size in pixels, so resizing the window
// never stretches the picture.
//
// Cameras draw in order of `depth` (lower first); each first clears its rectangle as
// `clearFlags` says.
//
// Threads: main thread only. A component, owned by its scene object.

#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Mesh.h"
#include "engine/render/Screen.h"
#include "engine/scene/Component.h"

namespace vr360 {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// True when the box lies at least partly inside the frustum of `viewProjection` (world → clip):
// the test for whatever view is actually drawn, a camera's own or a stereo eye's.
bool BoundsInFrustum(const glm::mat4& viewProjection, const Bounds& worldBounds);

enum class CameraClearFlags { SolidColor, Depth, Nothing };

class Camera : public Component {
    VR360_CLONEABLE(Camera)
public:
    float fieldOfView = 60.0f;  // vertical, degrees (the shorter side's, see below)
    // When set, `fieldOfView` spans the viewport's shorter side: on a screen taller than wide it
    // is the horizontal angle, so a phone turned upright shows its view at the same scale as
    // held sideways rather than zoomed in. Off: always the vertical angle.
    bool fieldOfViewOnShorterSide = false;
    // In the viewer: the vertical half-angle, in degrees, each eye draws with when narrower than
    // the viewer profile's (0: the profile's). See EyeLayout.
    float viewerFieldOfView = 0.0f;
    // In the viewer: how many times finer than the screen each eye is drawn (each way), for
    // scenes of small text. See StereoRenderer.
    int viewerEyeScale = 1;
    float nearClipPlane = 0.1f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    glm::vec4 backgroundColor{0.0f, 0.0f, 0.0f, 1.0f};

    // The normalised viewport rectangle.
    const Rect& GetRect() const { return mRect; }
    void SetRect(const Rect& rect) { mRect = rect; }
    // The viewport in screen pixels.
    Rect GetPixelRect() const;
    float GetAspect() const;
    // The vertical angle the projection spans, in degrees.
    float VerticalFieldOfView() const;

    glm::mat4 GetViewMatrix() const;        // world → camera
    glm::mat4 GetProjectionMatrix() const;  // camera → clip
    glm::mat4 GetViewProjectionMatrix() const { return GetProjectionMatrix() * GetViewMatrix(); }

    // Screen pixels (origin bottom left) and, in z, the distance in front of the camera along
    // its forward axis (negative: behind it).
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    // The ray from the camera through a screen pixel.
    Ray ScreenPointToRay(const glm::vec2& screenPixel) const;
    // True when the box lies at least partly inside this camera's own view.
    bool SeesBounds(const Bounds& worldBounds) const;

    // The camera tagged "MainCamera" (else the first camera), active ones only; none without one.
    static Camera* Main();
    // Active, enabled cameras of the current engine's scene, in drawing order.
    static std::vector<Camera*> AllCameras();

private:
    Rect mRect{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace vr360
