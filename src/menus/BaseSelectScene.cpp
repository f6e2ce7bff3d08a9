/*
 * Wires up a menu's controls: two mode toggles with their graphics, a row of buttons and a network
 * alert. Start connects the controls that are set to their handlers and skips the others. Each
 * toggle's handler shows its graphic while the toggle is off, ShowMode sets both toggles from one
 * flag, and CheckNetwork opens the alert that the close button hides.
 */
#include "menus/BaseSelectScene.h"

#include "core/Utils.h"
#include "menus/MenuSupport.h"

namespace vr360 {

namespace {
void BindClick(const Object& owner, const ComponentRef<Button>& button, std::function<void()> handler) {
    if (Button* b = button.Get()) b->onClick.AddListener(owner, std::move(handler));
}
void ShowGraphic(const ComponentRef<Image>& graphic, bool shown) {
    if (Image* g = graphic.Get()) g->SetEnabled(shown);
}
}  // namespace

void BaseSelectScene::Start() {
    if (Toggle* on = mOnTgl.Get()) on->onValueChanged.AddListener(*this, [this](bool value) { OnToggle_Click(value); });
    if (Toggle* off = mOffTgl.Get()) off->onValueChanged.AddListener(*this, [this](bool value) { OffToggle_Click(value); });
    BindClick(*this, mStartBtn, [this] { StartBtn_Click(); });
    BindClick(*this, mNextBtn, [this] { NextBtn_Click(); });
    BindClick(*this, mBackBtn, [this] { BackBtn_Click(); });
    BindClick(*this, mHelpBtn, [this] { HelpBtn_Click(); });
    BindClick(*this, mLicenseBtn, [this] { LicenseBtn_Click(); });
    BindClick(*this, mNetworkAlertCloseButton, [this] {
        if (SceneObject* alert = mNetworkAlertItemPrefab.Get()) alert->SetActive(false);
    });
}

void BaseSelectScene::OnToggle_Click(bool value) { ShowGraphic(mTrueOffGraphic, !value); }

void BaseSelectScene::OffToggle_Click(bool value) { ShowGraphic(mFalseOffGraphic, !value); }

void BaseSelectScene::ShowMode(bool on) {
    if (mOnTgl) mOnTgl->SetIsOn(on);
    if (mOffTgl) mOffTgl->SetIsOn(!on);
    // The direct call hides the chosen side's graphic whether or not SetIsOn called the listener;
    // the other side's graphic is left to its own toggle's listener.
    if (on) {
        OnToggle_Click(true);
    } else {
        OffToggle_Click(true);
    }
}

// The result tells the caller whether to go on; without a connection the alert is opened as well,
// if one is set.
bool BaseSelectScene::CheckNetwork() {
    if (Utils::IsNetWorkConnect()) return true;
    if (SceneObject* alert = mNetworkAlertItemPrefab.Get()) alert->SetActive(true);
    return false;
}

// A visitor sees just the references listed here, so a new reference member needs its own line.
void BaseSelectScene::VisitRefs(RefVisitor& visit) {
    visit(mOnTgl);
    visit(mOffTgl);
    visit(mTrueOffGraphic);
    visit(mFalseOffGraphic);
    visit(mStartBtn);
    visit(mNextBtn);
    visit(mBackBtn);
    visit(mHelpBtn);
    visit(mLicenseBtn);
    visit(mStartBtnTrueImage);
    visit(mNetworkAlertItemPrefab);
    visit(mNetworkAlertCloseButton);
}

}  // namespace vr360
