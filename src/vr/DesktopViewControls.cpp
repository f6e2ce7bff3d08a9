#include "vr/DesktopViewControls.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/Engine.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "vr/CameraRotateGesture.h"
#include "vr/VRButton.h"

namespace vr360 {

void DesktopViewControls::Update() {
    if (Engine::Current().GetInput().GetKeyDown(Key::Space)) PressPlayButton();
    Zoom();
    Look();
}

void DesktopViewControls::Look() {
    // Only in the finger-drag mode: in the motion and viewer modes the head pose source reads
    // the arrow keys itself (TrackedCamera).
    auto* drag = GetSceneObject()->GetComponent<CameraRotateGesture>();
    if (!drag || !drag->IsEnabled()) return;
    Engine& engine = Engine::Current();
    const Input& input = engine.GetInput();
    const float step = kKeyDegreesPerSecond * engine.GetClock().DeltaTime();
    float pitch = 0.0f, heading = 0.0f;
    if (input.GetKey(Key::Left)) heading -= step;
    if (input.GetKey(Key::Right)) heading += step;
    if (input.GetKey(Key::Up)) pitch -= step;  // up looks up (negative pitch)
    if (input.GetKey(Key::Down)) pitch += step;
    if (pitch == 0.0f && heading == 0.0f) return;
    Transform& transform = GetTransform();
    glm::vec3 angles = transform.GetEulerAngles();
    // Pitch kept short of the poles, as the drag keeps it, so the heading stays meaningful.
    const float signedPitch = angles.x > 180.0f ? angles.x - 360.0f : angles.x;
    angles.x = std::clamp(signedPitch + pitch, -kMaxPitchDegrees, kMaxPitchDegrees);
    angles.y += heading;
    transform.SetEulerAngles(glm::vec3(angles.x, angles.y, 0.0f));
    drag->preAngleY = transform.GetEulerAngles().y;
}

void DesktopViewControls::PressPlayButton() {
    VRButton* button = nullptr;
    // Live objects only: a hidden button is not visited, so space does nothing while it is hidden.
    GetSceneObject()->GetScene()->ForEachObject([&button](SceneObject& object) {
        if (button || object.GetName() != kPlayButtonName || !object.IsActiveInHierarchy()) return;
        if (auto* found = object.GetComponent<VRButton>(); found && found->IsEnabled()) button = found;
    });
    if (button) button->Press();
}

void DesktopViewControls::Zoom() {
    auto* camera = GetSceneObject()->GetComponent<Camera>();
    if (!camera) return;
    const Input& input = Engine::Current().GetInput();
    float fieldOfView = camera->fieldOfView;
    if (input.WheelDelta() != 0.0f) fieldOfView -= input.WheelDelta() * kDegreesPerWheelNotch;
    if (input.TouchCount() == 2) {
        const Touch& a = input.GetTouch(0);
        const Touch& b = input.GetTouch(1);
        const bool bothDown = a.phase != TouchPhase::Began && b.phase != TouchPhase::Began &&
                              a.phase != TouchPhase::Ended && b.phase != TouchPhase::Ended &&
                              a.phase != TouchPhase::Canceled && b.phase != TouchPhase::Canceled;
        const float now = glm::distance(a.position, b.position);
        const float before = glm::distance(a.position - a.deltaPosition, b.position - b.deltaPosition);
        if (bothDown && now > 1.0f && before > 1.0f) fieldOfView *= before / now;
    }
    // Left alone without a zoom, so a scene may start the camera where it likes.
    if (fieldOfView != camera->fieldOfView) {
        camera->fieldOfView = std::clamp(fieldOfView, kMinFieldOfView, kMaxFieldOfView);
    }
}

}  // namespace vr360
