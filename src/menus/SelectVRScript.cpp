/*
 * Handles the stereo choice by writing AppObject::isVRMode as soon as a toggle reports, and starts
 * the channel list directly or through the goggles countdown. The base class binds the controls to
 * the overrides here. The countdown runs on this object's own timer field, through the helpers
 * shared with the menu.
 */
#include "menus/SelectVRScript.h"

#include <string>

#include "core/AppObject.h"
#include "core/BackKey.h"
#include "core/Constants.h"
#include "engine/scene/Scene.h"
#include "menus/MenuSupport.h"

namespace vr360 {

void SelectVRScript::Start() {
    BaseSelectScene::Start();
    // Runs after the base Start, and sets the toggles from the stored flag, so an earlier choice
    // shows again on return.
    ShowMode(AppObject::isVRMode);
}

void SelectVRScript::Update() {
    if (BackKeyPressed()) LoadBeforeScene();
}

void SelectVRScript::OnToggle_Click(bool value) {
    BaseSelectScene::OnToggle_Click(value);
    AppObject::isVRMode = true;
}

// Like its counterpart, it sets the flag without looking at `value`, so the handler called last
// decides.
void SelectVRScript::OffToggle_Click(bool value) {
    BaseSelectScene::OffToggle_Click(value);
    AppObject::isVRMode = false;
}

void SelectVRScript::StartBtn_Click() {
    // Without a network the shared flags stay as they were.
    if (!CheckNetwork()) return;
    AppObject::beforeScene_channel = Constants::SCENE_NAME_SELECT_VR;
    // Gyroscope steering is switched on for both toggle states; only isVRMode differs between
    // them.
    AppObject::isGyroFlg = true;
    if (!AppObject::isGoggles) {
        menus::LoadScene(Constants::SCENE_NAME_CHANNEL);
        return;
    }
    // A second press while the countdown runs would start a second chain of counts.
    if (IsInvoking("GogglesAlertCountDown") || !mGogglesCountAlertItemPrefab) return;
    // The text is looked up once here and kept, as each later step writes to it.
    mCountDownTxt = menus::ShowGogglesCountAlert(*GetSceneObject()->GetScene(), mGogglesCountAlertItemPrefab.Get(),
                                                 AlertCanvas.Get());
    GogglesAlertCountDown();
}

void SelectVRScript::GogglesAlertCountDown() {
    // The helper schedules its next call under the name "GogglesAlertCountDown", the one
    // StartBtn_Click tests for; the two have to stay the same.
    menus::GogglesCountDownStep(*this, mCountDownDefaultTimer, mCountDownTxt, [this] { GogglesAlertCountDown(); });
}

void SelectVRScript::BackBtn_Click() { LoadBeforeScene(); }

void SelectVRScript::LoadBeforeScene() {
    // The menu names itself before it comes here; a scene opened some other way goes to the menu.
    menus::LoadScene(AppObject::beforeScene.value_or(Constants::SCENE_NAME_MENU));
}

void SelectVRScript::HelpBtn_Click() {
    AppObject::beforeScene_help = Constants::SCENE_NAME_SELECT_VR;
    menus::LoadScene(Constants::SCENE_NAME_HELP);
}

void SelectVRScript::LicenseBtn_Click() {
    AppObject::beforeScene_license = Constants::SCENE_NAME_SELECT_VR;
    menus::LoadScene(Constants::SCENE_NAME_LICENSE);
}

// The base version passes on the shared controls; the lines after it add the references this class
// declares.
void SelectVRScript::VisitRefs(RefVisitor& visit) {
    BaseSelectScene::VisitRefs(visit);
    visit(mGogglesCountAlertItemPrefab);
    visit(mCountDownTxt);
    visit(AlertCanvas);
}

}  // namespace vr360
