/*
 * Advances the shared head tracking by this frame's input, time step and frame number, then copies
 * its orientation into the camera's local rotation.
 */
#include "engine/xr/TrackedCamera.h"

#include "engine/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/xr/HeadTracking.h"

namespace vr360 {

void TrackedCamera::Update() {
    Engine& engine = Engine::Current();
    HeadTracking& tracking = HeadTracking::Current();
    tracking.Update(engine.GetInput(), engine.GetClock().DeltaTime(), engine.GetClock().FrameCount());
    GetTransform().SetLocalRotation(tracking.Orientation());
}

}  // namespace vr360
