#pragma once
// SelectVRScript: "SelectVR", reached from the menu with goggles on. Its toggles turn the
// head-mounted stereo mode on or off at once; Start opens the channel list with gyroscope
// steering (after the countdown with goggles); Back and the back key return to the scene that
// opened it. Its gaze-time row sets how long a gaze rests on a button to press it (the radial
// timer's dwell setting), kDwellStepSeconds a press of − or +, saved at once.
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
    static constexpr float kDwellStepSeconds = 0.3f;
    ComponentRef<Button> mDwellDownBtn;
    ComponentRef<Button> mDwellUpBtn;
    ComponentRef<Text> mDwellText;

    // A press of − (by -kDwellStepSeconds) or + on the gaze-time row.
    void ChangeDwell(float bySeconds);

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
    void ShowDwell();
    void LoadBeforeScene();
};

}  // namespace vr360
