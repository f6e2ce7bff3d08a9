#pragma once
// Flashing: blinks a mesh renderer on and off every `interval` seconds (the overshoot of a
// frame is dropped, so a period is slightly longer than the interval).
//
// Threads: main thread only.

#include "engine/render/Renderer.h"
#include "engine/scene/Behaviour.h"

namespace vr360 {

class Flashing : public Behaviour {
    VR360_CLONEABLE(Flashing)
public:
    float interval = 1.0f;
    ComponentRef<MeshRenderer> mFlashing;

    void Update() override;
    void VisitRefs(RefVisitor& visit) override { visit(mFlashing); }

private:
    float timeElapsed = 0.0f;
};

}  // namespace vr360
