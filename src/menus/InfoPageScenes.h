#pragma once
// HelpScene and LicenseScene: the two static pages. Their scripts only lead back: the Back
// button and the back key load the scene that opened the page (it stored its own name in
// AppObject.beforeScene_help or beforeScene_license before the load).
//
// Threads: main thread only.

#include "engine/ui/Ui.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Behaviour.h"
#include "vr/BackGroundManager.h"

namespace vr360 {

class HelpScene : public Behaviour {
    VR360_CLONEABLE(HelpScene)
public:
    ComponentRef<Button> mBackBtn;
    // The page camera's viewport fitter; held, not called.
    ComponentRef<BackGroundManager> mBackGroundManager;

    void Start() override;
    void Update() override;
    void VisitRefs(RefVisitor& visit) override;
};

class LicenseScene : public Behaviour {
    VR360_CLONEABLE(LicenseScene)
public:
    ComponentRef<Button> mBackBtn;
    ComponentRef<BackGroundManager> mBackGroundManager;

    void Start() override;
    void Update() override;
    void VisitRefs(RefVisitor& visit) override;
};

}  // namespace vr360
