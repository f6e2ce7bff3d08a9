#pragma once
// MenuScene: the first scene's script. Two grouped toggles choose goggles (phone viewer) on or
// off; Start commits the choice and opens the channel list (after a countdown with goggles, so
// the phone can go into the viewer), Next opens the matching mode-selection scene, Help and
// License open their pages, and the back key shows the end alert from which the app quits.
//
// Threads: main thread only.

#include "engine/ui/Ui.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Behaviour.h"

namespace vr360 {

class MenuScene : public Behaviour {
    VR360_CLONEABLE(MenuScene)
public:
    ComponentRef<Toggle> mOnVRTgl;
    ComponentRef<Toggle> mOffVRTgl;
    ComponentRef<Image> mVRFalseOffGraphic;
    ComponentRef<Image> mVRTrueOffGraphic;
    ComponentRef<Button> mHelpBtn;
    ComponentRef<Button> mLicenseBtn;
    ComponentRef<Button> mNextBtn;
    ComponentRef<Button> mStartBtn;
    ObjectRef AlertCanvas;
    ObjectRef mEndAlertItemPrefab;
private:
    ObjectRef endAlertObj;
public:
    ObjectRef mGogglesCountAlertItemPrefab;
private:
    ObjectRef mCountDownTxt;
public:
    int mCountDownDefaultTimer = 5;
    ObjectRef mNetworkAlertItemPrefab;
    ComponentRef<Button> mNetworkAlertCloseButton;
private:
    bool mIsGoggleMode = true;
    bool mIsGyroMode = true;
    bool mIsVrMode = true;

public:
    void Start() override;
    void Update() override;

    void OnVRToggle_Click(bool value);
    void OffVRToggle_Click(bool value);
    void NextBtn_Click();
    void StartBtn_Click();
    void OtherBtn_Click(const std::string& sceneName);
    void EndAlert_CancelBtn_Click();

    // The choice Start would commit (goggles, gyroscope, stereo).
    bool IsGoggleModeChosen() const { return mIsGoggleMode; }

    void VisitRefs(RefVisitor& visit) override;

private:
    void GogglesAlertCountDown();
    void setEndAlert();
};

}  // namespace vr360
