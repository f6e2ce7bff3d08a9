#include "vr/RecenterView.h"

#include "engine/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/xr/HeadTracking.h"
#include "engine/xr/TrackedCamera.h"
#include "vr/CameraRotateGesture.h"

namespace vr360 {

void RecenterView::Update() {
    if (Engine::Current().GetInput().GetKeyDown(Key::R)) Recenter();
}

void RecenterView::Recenter() {
    if (auto* tracked = GetSceneObject()->GetComponent<TrackedCamera>(); tracked && tracked->IsEnabled()) {
        HeadTracking::Current().RecenterHeading();
        // Shown in this frame, whichever of the two ran first.
        tracked->Update();
        return;
    }
    Transform& transform = GetTransform();
    const glm::vec3 angles = transform.GetLocalEulerAngles();
    transform.SetLocalEulerAngles(glm::vec3(angles.x, 0.0f, 0.0f));
    if (auto* drag = GetSceneObject()->GetComponent<CameraRotateGesture>()) drag->preAngleY = 0.0f;
}

}  // namespace vr360
