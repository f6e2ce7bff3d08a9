/*
 * Turns a ray cast into gaze-over and gaze-out calls. Cast() finds the hit, places the reticle and
 * passes the resulting target to MoveTo(), which notifies only when it differs from mCurrent.
 * OnDisable() uses the same path with null before it releases its hold on GazeKit.
 */
#include "engine/gaze/EyeRaycaster.h"

#include "engine/Engine.h"
#include "engine/gaze/GazeKit.h"
#include "engine/gaze/GazeRay.h"
#include "engine/gaze/Reticle.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {

void EyeRaycaster::Cast() {
    const Transform& transform = GetTransform();
    const auto hit = RaycastForGaze(*GetScene(), transform.GetPosition(), transform.Forward(),
                                    RayLengthMeters);
    GazeTarget* target = nullptr;
    mLastHitDistance.reset();
    if (hit) {
        mLastHitDistance = hit->distance;
        if (SceneObject* object = hit->object.Get()) {
            target = object->GetComponent<GazeTarget>();
            if (target && !target->IsActiveAndEnabled()) target = nullptr;
        }
    }
    if (Reticle* reticle = GetSceneObject()->GetComponentInChildren<Reticle>()) reticle->PlaceAt(mLastHitDistance);
    MoveTo(target);
}

void EyeRaycaster::MoveTo(GazeTarget* target) {
    GazeTarget* previous = mCurrent.Get();
    if (previous == target) return;
    // Stored before any handler runs, so a handler that leads back into MoveTo() compares against
    // the new target.
    mCurrent = target;
    // Out before over, so a ring shown for the new target is not hidden by the old one.
    if (previous) previous->NotifyOut();
    // The out handlers may have destroyed the target or moved the gaze on; mCurrent then no longer
    // matches and no over is sent.
    if (target && mCurrent.Get() == target) target->NotifyOver();
}

void EyeRaycaster::OnEnable() { GazeKit::Retain(Engine::Current()); }

void EyeRaycaster::OnDisable() {
    MoveTo(nullptr);
    mLastHitDistance.reset();
    GazeKit::Release(Engine::Current());
}

}  // namespace vr360
