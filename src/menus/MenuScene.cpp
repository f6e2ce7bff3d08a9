/*
 * Runs the menu scene, from its mode toggles to the ways out of it. Start wires the controls and
 * sets the toggles from the stored goggles flag. The toggle handlers keep the mode members up to
 * date, and StartBtn_Click copies those to the app-wide flags, then loads the channel scene or, in
 * goggles mode, first shows an alert with a countdown. The back key raises an end alert, tracked
 * in endAlertObj.
 */
#include "menus/MenuScene.h"

#include <string>

#include "core/AnalyticsManager.h"
#include "core/AppObject.h"
#include "core/BackKey.h"
#include "core/Constants.h"
#include "core/Utils.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/input/AppShell.h"
#include "menus/MenuSupport.h"

namespace vr360 {

namespace {
// Switches off the Image component only, so the object it sits on stays active; an unset graphic
// is skipped.
void ShowGraphic(const ComponentRef<Image>& graphic, bool shown) {
    if (Image* g = graphic.Get()) g->SetEnabled(shown);
}
}  // namespace

void MenuScene::Start() {
    AnalyticsManager::CustomEventOfViewName(Constants::SCENE_NAME_MENU);

    if (Toggle* on = mOnVRTgl.Get()) on->onValueChanged.AddListener(*this, [this](bool value) { OnVRToggle_Click(value); });
    if (Toggle* off = mOffVRTgl.Get()) off->onValueChanged.AddListener(*this, [this](bool value) { OffVRToggle_Click(value); });
    if (Button* next = mNextBtn.Get()) next->onClick.AddListener(*this, [this] { NextBtn_Click(); });
    if (Button* start = mStartBtn.Get()) start->onClick.AddListener(*this, [this] { StartBtn_Click(); });
    if (Button* help = mHelpBtn.Get()) {
        help->onClick.AddListener(*this, [this] {
            // Stored before the load, because the help page reads it to find the scene its Back
            // button returns to.
            AppObject::beforeScene_help() = Constants::SCENE_NAME_MENU;
            OtherBtn_Click(Constants::SCENE_NAME_HELP);
        });
    }
    if (Button* license = mLicenseBtn.Get()) {
        license->onClick.AddListener(*this, [this] {
            AppObject::beforeScene_license() = Constants::SCENE_NAME_MENU;
            OtherBtn_Click(Constants::SCENE_NAME_LICENSE);
        });
    }
    if (Button* close = mNetworkAlertCloseButton.Get()) {
        close->onClick.AddListener(*this, [this] {
            if (SceneObject* alert = mNetworkAlertItemPrefab.Get()) alert->SetActive(false);
        });
    }

    // Setting the toggles may report through the handlers already; the explicit call decides.
    if (AppObject::isGoggles()) {
        if (mOnVRTgl) mOnVRTgl->SetIsOn(true);
        if (mOffVRTgl) mOffVRTgl->SetIsOn(false);
        // Has to come last: both handlers set the mode whatever value they get, so a report of
        // false from mOffVRTgl would otherwise leave goggles mode off.
        OnVRToggle_Click(true);
    } else {
        if (mOnVRTgl) mOnVRTgl->SetIsOn(false);
        if (mOffVRTgl) mOffVRTgl->SetIsOn(true);
        OffVRToggle_Click(true);
    }
}

void MenuScene::Update() {
    // While endAlertObj refers to an alert, further presses of the back key do not stack another
    // one on top.
    if (BackKeyPressed() && !endAlertObj) setEndAlert();
}

void MenuScene::OnVRToggle_Click(bool value) {
    AppObject::isGoggles() = true;
    // isGoggles is written at once, but the gyro and VR choices wait in these members until
    // StartBtn_Click copies them to AppObject.
    mIsGoggleMode = mIsGyroMode = mIsVrMode = true;
    ShowGraphic(mVRTrueOffGraphic, !value);
}

void MenuScene::OffVRToggle_Click(bool value) {
    AppObject::isGoggles() = false;
    mIsGoggleMode = mIsGyroMode = mIsVrMode = false;
    ShowGraphic(mVRFalseOffGraphic, !value);
}

void MenuScene::NextBtn_Click() {
    AppObject::beforeScene() = Constants::SCENE_NAME_MENU;
    // Read from the toggle rather than the mode members; an unset toggle counts as off and leads
    // to the gyro selection.
    const bool goggles = mOnVRTgl && mOnVRTgl->GetIsOn();
    menus::LoadScene(goggles ? Constants::SCENE_NAME_SELECT_VR : Constants::SCENE_NAME_SELECT_GYRO);
}

void MenuScene::StartBtn_Click() {
    Log::Info("StartBtn_Click");
    // Without a connection the press ends here, before any app-wide flag is written. The alert is
    // an object that is only switched on, not instantiated, and its close button switches it off
    // again.
    if (!Utils::IsNetWorkConnect()) {
        if (SceneObject* alert = mNetworkAlertItemPrefab.Get()) alert->SetActive(true);
        return;
    }
    AppObject::isGoggles() = mIsGoggleMode;
    AppObject::isGyroFlg() = mIsGyroMode;
    AppObject::isVRMode() = mIsVrMode;
    AppObject::beforeScene_channel() = Constants::SCENE_NAME_MENU;
    if (!AppObject::isGoggles()) {
        menus::LoadScene(Constants::SCENE_NAME_CHANNEL);
        return;
    }
    // A second press while the countdown runs would start a second chain of counts.
    if (IsInvoking("GogglesAlertCountDown") || !mGogglesCountAlertItemPrefab) return;
    mCountDownTxt = menus::ShowGogglesCountAlert(*GetSceneObject()->GetScene(), mGogglesCountAlertItemPrefab.Get(),
                                                 AlertCanvas.Get());
    GogglesAlertCountDown();
}

void MenuScene::GogglesAlertCountDown() {
    // Hands itself over as the callback, which is how one count leads to the next; the timer and
    // the text are members, so they are still there at the next call.
    menus::GogglesCountDownStep(*this, mCountDownDefaultTimer, mCountDownTxt, [this] { GogglesAlertCountDown(); });
}

void MenuScene::OtherBtn_Click(const std::string& sceneName) { menus::LoadScene(sceneName); }

void MenuScene::setEndAlert() {
    // With no prefab set, the back key does nothing in this scene.
    if (!mEndAlertItemPrefab) return;
    SceneObject* alert =
        GetSceneObject()->GetScene()->Instantiate(*mEndAlertItemPrefab, AlertCanvas.Get(), InstancePlacement::KeepWorld);
    // EndAlert_CancelBtn_Click looks the alert up as "Canvas/EndAlert", so this name and that path
    // have to change together.
    alert->SetName("EndAlert");
    menus::PlaceUnder(*alert, AlertCanvas.Get());
    endAlertObj = alert;
    // The buttons are matched by child name; if the prefab's children are renamed, the alert still
    // appears but its buttons are left unwired, with no message.
    if (SceneObject* ok = alert->FindChild("OKButton")) {
        if (auto* button = ok->GetComponent<Button>()) button->onClick.AddListener(*this, [] {
            // A platform that cannot end the app (a browser page) returns to the Menu instead.
            if (Shell().CanQuit()) {
                Engine::Current().RequestQuit();
            } else {
                menus::LoadScene(Constants::SCENE_NAME_MENU);
            }
        });
    }
    if (SceneObject* cancel = alert->FindChild("CancelButton")) {
        if (auto* button = cancel->GetComponent<Button>())
            button->onClick.AddListener(*this, [this] { EndAlert_CancelBtn_Click(); });
    }
}

void MenuScene::EndAlert_CancelBtn_Click() {
    // Destroys the alert rather than hiding it, so the next press of the back key builds a fresh
    // one from the prefab.
    if (SceneObject* alert = GetSceneObject()->GetScene()->Find("Canvas/EndAlert")) alert->Destroy();
}

void MenuScene::VisitRefs(RefVisitor& visit) {
    visit(mOnVRTgl);
    visit(mOffVRTgl);
    visit(mVRFalseOffGraphic);
    visit(mVRTrueOffGraphic);
    visit(mHelpBtn);
    visit(mLicenseBtn);
    visit(mNextBtn);
    visit(mStartBtn);
    visit(AlertCanvas);
    visit(mEndAlertItemPrefab);
    visit(endAlertObj);
    visit(mGogglesCountAlertItemPrefab);
    visit(mCountDownTxt);
    visit(mNetworkAlertItemPrefab);
    visit(mNetworkAlertCloseButton);
}

}  // namespace vr360
