#include "vr/Flashing.h"

#include "engine/Engine.h"

namespace vr360 {

void Flashing::Update() {
    timeElapsed += Engine::Current().GetClock().DeltaTime();
    if (timeElapsed > interval) {
        if (MeshRenderer* renderer = mFlashing.Get()) renderer->SetEnabled(!renderer->IsEnabled());
        timeElapsed = 0.0f;
    }
}

}  // namespace vr360
