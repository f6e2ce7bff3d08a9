#pragma once
// TestSpin: diagnostics; logs the local Euler angles of a camera every frame.
//
// Threads: main thread only.

#include "engine/scene/Behaviour.h"

namespace vr360 {

class TestSpin : public Behaviour {
    VR360_CLONEABLE(TestSpin)
public:
    ObjectRef mCamera;
    ObjectRef mSphere;  // not read

    void Update() override;
    void VisitRefs(RefVisitor& visit) override {
        visit(mCamera);
        visit(mSphere);
    }
};

}  // namespace vr360
