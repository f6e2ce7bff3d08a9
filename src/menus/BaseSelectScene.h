#pragma once
// BaseSelectScene: what the two mode-selection scenes share. It binds the pair of toggles and
// the Start, Next, Back, Help, License and network-alert close buttons to the overridable
// operations below, so that each scene's own versions run; the base toggle operations draw the
// "off" picture of a toggle while it is off, and the base button operations do nothing.
//
// Threads: main thread only.

#include "engine/ui/Ui.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Behaviour.h"

namespace vr360 {

class BaseSelectScene : public Behaviour {
public:
    ComponentRef<Toggle> mOnTgl;
    ComponentRef<Toggle> mOffTgl;
    ComponentRef<Image> mTrueOffGraphic;
    ComponentRef<Image> mFalseOffGraphic;
    ComponentRef<Button> mStartBtn;
    ComponentRef<Button> mNextBtn;  // may be unset
    ComponentRef<Button> mBackBtn;
    ComponentRef<Button> mHelpBtn;
    ComponentRef<Button> mLicenseBtn;
    ComponentRef<Image> mStartBtnTrueImage;
    SpritePtr mStartBtnFalseSprite;
    SpritePtr mStartBtnTrueSprite;
    ObjectRef mNetworkAlertItemPrefab;
    ComponentRef<Button> mNetworkAlertCloseButton;

    // Start handler: binds the controls. Derived start handlers run it first.
    void Start() override;
    // Per-frame handler.
    void Update() override {}
    virtual void OnToggle_Click(bool value);
    virtual void OffToggle_Click(bool value);
    virtual void StartBtn_Click() {}
    virtual void NextBtn_Click() {}
    virtual void BackBtn_Click() {}
    virtual void HelpBtn_Click() {}
    virtual void LicenseBtn_Click() {}

    void VisitRefs(RefVisitor& visit) override;

protected:
    // Shows the toggles in the state of a mode flag and lets the matching operation decide.
    void ShowMode(bool on);
    // Activates the network alert when the internet cannot be reached; true when it can.
    bool CheckNetwork();
};

}  // namespace vr360
