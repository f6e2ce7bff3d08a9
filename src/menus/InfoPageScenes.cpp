#include "menus/InfoPageScenes.h"

#include "core/AppObject.h"
#include "core/BackKey.h"
#include "core/Constants.h"
#include "menus/MenuSupport.h"

namespace vr360 {

namespace {
// The opening scene stores its name before the load; a page opened some other way (a script
// or a test loading it by name) goes back to the menu rather than nowhere.
void LoadReturn(const AppObject::OptString& target) {
    menus::LoadScene(target.value_or(Constants::SCENE_NAME_MENU));
}
void ReturnFromHelp() { LoadReturn(AppObject::beforeScene_help()); }
void ReturnFromLicense() { LoadReturn(AppObject::beforeScene_license()); }
}  // namespace

void HelpScene::Start() {
    if (Button* back = mBackBtn.Get()) back->onClick.AddListener(*this, ReturnFromHelp);
}

void HelpScene::Update() {
    if (BackKeyPressed()) ReturnFromHelp();
}

void HelpScene::VisitRefs(RefVisitor& visit) {
    visit(mBackBtn);
    visit(mBackGroundManager);
}

void LicenseScene::Start() {
    if (Button* back = mBackBtn.Get()) back->onClick.AddListener(*this, ReturnFromLicense);
}

void LicenseScene::Update() {
    if (BackKeyPressed()) ReturnFromLicense();
}

void LicenseScene::VisitRefs(RefVisitor& visit) {
    visit(mBackBtn);
    visit(mBackGroundManager);
}

}  // namespace vr360
