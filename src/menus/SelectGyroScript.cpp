/*
 * Runs the gyroscope selection scene on top of BaseSelectScene, reading and writing the choices
 * directly in AppObject, where they outlive the scene. Start shows the stored choice, the toggles
 * change it at once, and each button that leaves for another page first records this scene's name
 * in AppObject.
 */
#include "menus/SelectGyroScript.h"

#include "core/AppObject.h"
#include "core/BackKey.h"
#include "core/Constants.h"
#include "menus/MenuSupport.h"

namespace vr360 {

void SelectGyroScript::Start() {
    BaseSelectScene::Start();
    if (Button* next = mNextBtn.Get()) next->GetSceneObject()->SetActive(AppObject::isGoggles());
    ShowMode(AppObject::isGyroFlg());
    SetStartButtonDisable();
}

// The picture and the button's interactable state follow the same flag, so they must be changed
// together; either reference may be unset without affecting the other.
void SelectGyroScript::SetStartButtonDisable() {
    if (Image* image = mStartBtnTrueImage.Get()) {
        image->sprite = AppObject::isGoggles() ? mStartBtnFalseSprite : mStartBtnTrueSprite;
    }
    if (Button* start = mStartBtn.Get()) start->SetInteractable(!AppObject::isGoggles());
}

void SelectGyroScript::Update() {
    if (BackKeyPressed()) menus::LoadScene(Constants::SCENE_NAME_MENU);
}

void SelectGyroScript::OnToggle_Click(bool value) {
    // The value goes only to the base class; which of the two handlers runs decides the stored
    // flag.
    BaseSelectScene::OnToggle_Click(value);
    AppObject::isGyroFlg() = true;
}

void SelectGyroScript::OffToggle_Click(bool value) {
    BaseSelectScene::OffToggle_Click(value);
    AppObject::isGyroFlg() = false;
}

void SelectGyroScript::StartBtn_Click() {
    // The check comes first, so a failed one leaves the stored mode and scene name as they were.
    if (!CheckNetwork()) return;
    AppObject::isVRMode() = false;
    AppObject::beforeScene() = Constants::SCENE_NAME_SELECT_GYRO;
    menus::LoadScene(Constants::SCENE_NAME_CHANNEL);
}

void SelectGyroScript::BackBtn_Click() { menus::LoadScene(Constants::SCENE_NAME_MENU); }

void SelectGyroScript::HelpBtn_Click() {
    // Help and License each have their own entry, separate from the one Start writes, so opening a
    // page does not overwrite it.
    AppObject::beforeScene_help() = Constants::SCENE_NAME_SELECT_GYRO;
    menus::LoadScene(Constants::SCENE_NAME_HELP);
}

void SelectGyroScript::LicenseBtn_Click() {
    AppObject::beforeScene_license() = Constants::SCENE_NAME_SELECT_GYRO;
    menus::LoadScene(Constants::SCENE_NAME_LICENSE);
}

}  // namespace vr360
