/*
 * Runs the stereo selection scene on top of BaseSelectScene, keeping the mode in AppObject and the
 * gaze time in RadialTimer's user setting. Toggles write the mode at once, and the gaze buttons go
 * through ChangeDwell, which stores, saves and shows the new time. StartBtn_Click either loads the
 * channel list directly or, with goggles, opens the alert and lets GogglesAlertCountDown repeat
 * until the list opens.
 */
#include "menus/SelectVRScript.h"

#include <cstdio>
#include <string>

#include "core/AppObject.h"
#include "core/BackKey.h"
#include "core/Constants.h"
#include "engine/Engine.h"
#include "engine/gaze/RadialTimer.h"
#include "engine/scene/Scene.h"
#include "menus/MenuSupport.h"

namespace vr360 {

void SelectVRScript::Start() {
    BaseSelectScene::Start();
    ShowMode(AppObject::isVRMode());
    if (Button* down = mDwellDownBtn.Get()) down->onClick.AddListener(*this, [this] { ChangeDwell(-kDwellStepSeconds); });
    if (Button* up = mDwellUpBtn.Get()) up->onClick.AddListener(*this, [this] { ChangeDwell(kDwellStepSeconds); });
    ShowDwell();
}

// The new time is worked out from the stored setting, and ShowDwell reads it back afterwards, so
// the label shows what RadialTimer holds and not a sum made here.
void SelectVRScript::ChangeDwell(float bySeconds) {
    RadialTimer::SetUserDwellSeconds(RadialTimer::UserDwellSeconds() + bySeconds);
    Engine::Current().GetSettings().Save();
    ShowDwell();
}

void SelectVRScript::ShowDwell() {
    const float seconds = RadialTimer::UserDwellSeconds();
    char text[32];
    std::snprintf(text, sizeof text, "Gaze time %.1f s", seconds);
    if (Text* label = mDwellText.Get()) label->SetText(text);
    // At an end of the range its button has nothing more to give.
    if (Button* down = mDwellDownBtn.Get()) down->SetInteractable(seconds > RadialTimer::kMinDwellSeconds + 1e-3f);
    // Repeated steps of 0.3 in floating point may stop a hair short of a limit. The margin of
    // 0.001 treats that as having reached it, so the button is disabled there too.
    if (Button* up = mDwellUpBtn.Get()) up->SetInteractable(seconds < RadialTimer::kMaxDwellSeconds - 1e-3f);
}

void SelectVRScript::Update() {
    if (BackKeyPressed()) LoadBeforeScene();
}

void SelectVRScript::OnToggle_Click(bool value) {
    BaseSelectScene::OnToggle_Click(value);
    AppObject::isVRMode() = true;
}

void SelectVRScript::OffToggle_Click(bool value) {
    BaseSelectScene::OffToggle_Click(value);
    AppObject::isVRMode() = false;
}

void SelectVRScript::StartBtn_Click() {
    if (!CheckNetwork()) return;
    // Both values are written before the goggles branch, because the countdown also ends in the
    // channel list and writes neither of them here.
    AppObject::beforeScene_channel() = Constants::SCENE_NAME_SELECT_VR;
    AppObject::isGyroFlg() = true;
    if (!AppObject::isGoggles()) {
        menus::LoadScene(Constants::SCENE_NAME_CHANNEL);
        return;
    }
    // A second press while the countdown runs would start a second chain of counts.
    if (IsInvoking("GogglesAlertCountDown") || !mGogglesCountAlertItemPrefab) return;
    // The text is kept in a member because each later step of the countdown writes to it again.
    mCountDownTxt = menus::ShowGogglesCountAlert(*GetSceneObject()->GetScene(), mGogglesCountAlertItemPrefab.Get(),
                                                 AlertCanvas.Get());
    // The first step runs at once, so the alert shows its starting number without a second's wait.
    GogglesAlertCountDown();
}

void SelectVRScript::GogglesAlertCountDown() {
    // The step counts the member itself down. From 5 it shows 5, 4, 3, 2 and 1, a second apart,
    // and the sixth step finds 0 and opens the channel list.
    menus::GogglesCountDownStep(*this, mCountDownDefaultTimer, mCountDownTxt, [this] { GogglesAlertCountDown(); });
}

void SelectVRScript::BackBtn_Click() { LoadBeforeScene(); }

void SelectVRScript::LoadBeforeScene() {
    // The menu names itself before it comes here; a scene opened some other way goes to the menu.
    menus::LoadScene(AppObject::beforeScene().value_or(Constants::SCENE_NAME_MENU));
}

void SelectVRScript::HelpBtn_Click() {
    AppObject::beforeScene_help() = Constants::SCENE_NAME_SELECT_VR;
    menus::LoadScene(Constants::SCENE_NAME_HELP);
}

void SelectVRScript::LicenseBtn_Click() {
    AppObject::beforeScene_license() = Constants::SCENE_NAME_SELECT_VR;
    menus::LoadScene(Constants::SCENE_NAME_LICENSE);
}

void SelectVRScript::VisitRefs(RefVisitor& visit) {
    // The base class visits its own references first; a reference added to this class has to be
    // listed here as well.
    BaseSelectScene::VisitRefs(visit);
    visit(mGogglesCountAlertItemPrefab);
    visit(mCountDownTxt);
    visit(AlertCanvas);
    visit(mDwellDownBtn);
    visit(mDwellUpBtn);
    visit(mDwellText);
}

}  // namespace vr360
