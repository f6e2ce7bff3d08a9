#include "vr/DesktopViewControls.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/Engine.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "vr/VRButton.h"

namespace vr360 {

void DesktopViewControls::Update() {
    if (Engine::Current().GetInput().GetKeyDown(Key::Space)) PressPlayButton();
    Zoom();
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
