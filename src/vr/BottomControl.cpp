/*
 * Turns the bar by the change in the camera's local yaw since the last heading applied, which
 * Start seeds and Update moves on only when it turns the bar.
 */
#include "vr/BottomControl.h"

#include "core/AppObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {

void BottomControl::Start() {
    if (SceneObject* camera = mCameraObject.Get()) mDiffAnglesY = camera->GetTransform().GetLocalEulerAngles().y;
    if (!AppObject::isVRMode()) return;
    if (SceneObject* background = GetScene()->Find("BottomControlBG")) {
        Transform& t = background->GetTransform();
        t.SetPosition(glm::vec3(0.02f, -0.35f, 0.25f));
        t.Rotate(glm::vec3(70.0f, 0.0f, 0.0f), Space::Self);
    }
}

void BottomControl::Update() {
    SceneObject* camera = mCameraObject.Get();
    if (!camera) return;
    const glm::vec3 angles = camera->GetTransform().GetLocalEulerAngles();
    // While the pitch is in the band the stored heading stays put, so leaving it turns the bar by
    // the whole difference: stored 10, now 50, turns 40.
    if (angles.y != mDiffAnglesY && (angles.x > mStopTopAngleX || angles.x < mStopButtomAngleX)) {
        GetTransform().Rotate(glm::vec3(0.0f, angles.y - mDiffAnglesY, 0.0f), Space::Self);
        mDiffAnglesY = camera->GetTransform().GetLocalEulerAngles().y;
    }
}

}  // namespace vr360
