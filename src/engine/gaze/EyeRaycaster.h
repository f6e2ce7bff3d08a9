#pragma once
// EyeRaycaster: casts the gaze ray of the camera it sits on, once per frame, and tells gaze
// targets when the ray starts and stops resting on them.
//
// The ray starts at the camera's position and runs along its forward axis: the centre of the
// view. In the stereo mode both eyes look along that same axis from either side of it, so the
// ray passes through the centre of each eye's view at the gazed distance. The first collider hit
// within RayLengthMeters decides; a hit object without an enabled GazeTarget is a miss that
// still blocks what lies behind it.
//
// The component's enabled flag is the on/off switch: disabling it (or deactivating the camera)
// sends gaze-out to the target under the ray, which ends any selection in progress.
// A Reticle on the same object or its children is moved to the hit distance.
//
// Threads: main thread only. Runs in the late phase (GazeKit).

#include <optional>

#include <glm/vec3.hpp>

#include "engine/gaze/GazeTarget.h"
#include "engine/scene/Component.h"

namespace vr360 {

class EyeRaycaster : public Component {
    VR360_CLONEABLE(EyeRaycaster)
public:
    static constexpr float kDefaultRayLengthMeters = 500.0f;

    float RayLengthMeters = kDefaultRayLengthMeters;

    // The target the ray rests on now (none when it hits nothing that listens).
    GazeTarget* CurrentTarget() const { return mCurrent.Get(); }
    // Distance to what the ray hit in the last cast (none: nothing within range).
    std::optional<float> LastHitDistance() const { return mLastHitDistance; }

    // Casts the ray once (GazeKit calls it every frame).
    void Cast();

    void OnEnable() override;
    void OnDisable() override;
    void VisitRefs(RefVisitor& visit) override { visit(mCurrent); }

private:
    void MoveTo(GazeTarget* target);

    ComponentRef<GazeTarget> mCurrent;
    std::optional<float> mLastHitDistance;
};

}  // namespace vr360
