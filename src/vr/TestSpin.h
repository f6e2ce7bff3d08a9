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
    void RemapRefs(const RefRemap& remap) override {
        remap(mCamera);
        remap(mSphere);
    }
};

}  // namespace vr360
