#pragma once
// SelectVRScript: "SelectVR", reached from the menu with goggles on. Its toggles turn the
// head-mounted stereo mode on or off at once; Start opens the channel list with gyroscope
// steering (after the countdown with goggles); Back and the back key return to the scene that
// opened it.
//
// Threads: main thread only.

#include "menus/BaseSelectScene.h"

namespace vr360 {

class SelectVRScript : public BaseSelectScene {
    VR360_CLONEABLE(SelectVRScript)
public:
    ObjectRef mGogglesCountAlertItemPrefab;
private:
    ObjectRef mCountDownTxt;
public:
    int mCountDownDefaultTimer = 5;
    ObjectRef AlertCanvas;

    void Start() override;
    void Update() override;
    void OnToggle_Click(bool value) override;
    void OffToggle_Click(bool value) override;
    void StartBtn_Click() override;
    void BackBtn_Click() override;
    void HelpBtn_Click() override;
    void LicenseBtn_Click() override;

    void VisitRefs(RefVisitor& visit) override;

private:
    void GogglesAlertCountDown();
    void LoadBeforeScene();
};

}  // namespace vr360
