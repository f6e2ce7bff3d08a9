/*
 * Gives a camera the components that turn its view and, when the scene wakes, switches its head
 * tracking to suit the current viewing mode.
 */
#include "vr/ViewControls.h"

#include "core/AppObject.h"
#include "engine/scene/SceneObject.h"
#include "engine/xr/TrackedCamera.h"
#include "vr/CameraRotateGesture.h"
#include "vr/RecenterView.h"

namespace vr360 {

void FollowHeadInMotionModes::Awake() {
    if (auto* tracked = GetSceneObject()->GetComponent<TrackedCamera>())
        tracked->SetEnabled(FollowsHead(AppObject::CurrentViewingMode()));
}

void AddViewControls(SceneObject& camera) {
    // Added before FollowHeadInMotionModes, whose Awake looks this component up and does nothing
    // without it.
    camera.AddComponent<TrackedCamera>()->SetEnabled(false);
    camera.AddComponent<FollowHeadInMotionModes>();
    camera.AddComponent<CameraRotateGesture>();
    camera.AddComponent<RecenterView>();
}

}  // namespace vr360
