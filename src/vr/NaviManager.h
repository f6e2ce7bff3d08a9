#pragma once
// NaviManager: while its object (a target with a renderer) is out of every camera's view, shows
// an arrow container with the left or right arrow pointing the shorter way to the target.
//
// Threads: main thread only.

#include "engine/render/Renderer.h"
#include "engine/scene/Behaviour.h"

namespace vr360 {

class NaviManager : public Behaviour, public VisibilityReceiver {
    VR360_CLONEABLE(NaviManager)
public:
    ObjectRef mBase;
    ObjectRef mCamera;
    ObjectRef mLeft;
    ObjectRef mRight;
    ObjectRef mNaviContainer;

    // True when the right arrow shows for a target heading and a camera heading (degrees).
    static bool PointsRight(float baseHeadingDegrees, float cameraHeadingDegrees);

    void Update() override;
    void OnBecameVisible() override;
    void OnBecameInvisible() override;
    void StartNavi();
    void StopNavi();

    void VisitRefs(RefVisitor& visit) override {
        visit(mBase);
        visit(mCamera);
        visit(mLeft);
        visit(mRight);
        visit(mNaviContainer);
    }
};

}  // namespace vr360
