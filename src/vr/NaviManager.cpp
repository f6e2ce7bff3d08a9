/*
 * Two independent paths drive the arrows. Visibility callbacks switch the container 0.1 s later,
 * while Update chooses the active arrow every frame, even with the container hidden.
 */
#include "vr/NaviManager.h"

#include "engine/scene/SceneObject.h"

namespace vr360 {

bool NaviManager::PointsRight(float a, float b) {
    // The turn from b up to a, wrapped into 0 to 360: a 10, b 350 gives 20, so right; swapped,
    // 340, so left. Equal headings give 360, so left.
    const float d = a > b ? a - b : a - b + 360.0f;
    return d < 180.0f;
}

void NaviManager::Update() {
    SceneObject* base = mBase.Get();
    SceneObject* camera = mCamera.Get();
    if (!base || !camera) return;
    const bool right = PointsRight(base->GetTransform().GetLocalEulerAngles().y, camera->GetTransform().GetLocalEulerAngles().y);
    if (SceneObject* left = mLeft.Get()) left->SetActive(!right);
    if (SceneObject* r = mRight.Get()) r->SetActive(right);
}

void NaviManager::OnBecameInvisible() {
    if (!GetSceneObject()->IsActiveInHierarchy()) return;
    Invoke("StartNavi", 0.1f, [this] { StartNavi(); });
}

void NaviManager::OnBecameVisible() {
    if (!GetSceneObject()->IsActiveInHierarchy()) return;
    Invoke("StopNavi", 0.1f, [this] { StopNavi(); });
}

void NaviManager::StartNavi() {
    if (SceneObject* container = mNaviContainer.Get()) container->SetActive(true);
}

void NaviManager::StopNavi() {
    if (SceneObject* container = mNaviContainer.Get()) container->SetActive(false);
}

}  // namespace vr360
