#pragma once
// BottomControl: swings a control bar below the viewer round with the camera's heading, and
// holds it still while the user looks down at it (pitch within the closed band
// mStopButtomAngleX..mStopTopAngleX), so that its buttons can be gazed at or tapped.
//
// Threads: main thread only.

#include "engine/scene/Behaviour.h"

namespace vr360 {

class BottomControl : public Behaviour {
    VR360_CLONEABLE(BottomControl)
public:
    float mStopTopAngleX = 90.0f;
    float mStopButtomAngleX = 38.0f;
    ObjectRef mCameraObject;

    void Start() override;
    void Update() override;
    void VisitRefs(RefVisitor& visit) override { visit(mCameraObject); }

    float DiffAnglesY() const { return mDiffAnglesY; }

private:
    float mDiffAnglesY = 0.0f;
};

}  // namespace vr360
