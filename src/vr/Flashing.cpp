#include "vr/Flashing.h"

#include "engine/Engine.h"
#include "engine/scene/Scene.h"

namespace vr360 {

void Flashing::Update() {
    // Frame times are floats: 30 frames of 1/30 s add up to a hair over 1 s. A sum that meets
    // the interval only by rounding has not passed it yet.
    constexpr float kRounding = 1e-5f;
    // Nothing changes between its toggles: the frames must come anyway to count the time.
    Engine::Current().RequestFrame();
    timeElapsed += GetScene()->GetClock().DeltaTime();
    if (timeElapsed > interval + kRounding) {
        if (MeshRenderer* renderer = mFlashing.Get()) renderer->SetEnabled(!renderer->IsEnabled());
        timeElapsed = 0.0f;
    }
}

}  // namespace vr360
