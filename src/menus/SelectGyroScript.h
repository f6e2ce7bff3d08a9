#pragma once
// SelectGyroScript: "SelectGyro", reached from the menu with goggles off. Its toggles turn the
// gyroscope steering on or off at once; Start opens the channel list without stereo (it is
// disabled, with its disabled picture, while goggles are chosen); Back and the back key go to
// "Menu".
//
// Threads: main thread only.

#include "menus/BaseSelectScene.h"

namespace vr360 {

class SelectGyroScript : public BaseSelectScene {
    VR360_CLONEABLE(SelectGyroScript)
public:
    void Start() override;
    void Update() override;
    void OnToggle_Click(bool value) override;
    void OffToggle_Click(bool value) override;
    void StartBtn_Click() override;
    void BackBtn_Click() override;
    void HelpBtn_Click() override;
    void LicenseBtn_Click() override;

private:
    void SetStartButtonDisable();
};

}  // namespace vr360
