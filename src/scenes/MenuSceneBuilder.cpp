#include "menus/MenuScene.h"
#include "scenes/MenuSceneBuilders.h"
#include "scenes/MenuUiKit.h"
#include "scenes/SceneBuilders.h"

namespace vr360 {

using namespace menuui;

void BuildMenuScene(Scene& scene) {
    AddAppObject(scene);
    MakeMenuCamera(scene);
    SceneObject* canvas = MakeCanvas(scene);
    SceneObject* panel = MakeSafeAreaPanel(scene, canvas);

    MakeText(scene, panel, "Title", Span({0.05f, 0.86f}, {0.95f, 0.97f}), "vr360", 84, TextAnchor::MiddleCenter,
             kAccentColor);
    MakeText(scene, panel, "Subtitle", Span({0.05f, 0.78f}, {0.95f, 0.86f}), "How will you watch?", 44);

    auto* group = MakeRect(scene, panel, "ModeToggles", Fill())->AddComponent<ToggleGroup>();
    const glm::vec2 cardSize(400.0f, 480.0f);
    ModeToggle off = MakeModeToggle(scene, panel, "OffVRTgl", At({0.28f, 0.5f}, cardSize), group, kIconTouchApp,
                                    "Hand-held", "Drag a finger or move\nthe phone to look around", "VRFalseOffGraphic");
    ModeToggle on = MakeModeToggle(scene, panel, "OnVRTgl", At({0.72f, 0.5f}, cardSize), group, kIconViewer,
                                   "Viewer", "Put the phone in goggles;\nlook at a button to press it",
                                   "VRTrueOffGraphic");
    off.toggle->SetIsOnWithoutNotify(true);

    Button* next = MakeButton(scene, panel, "NextBtn", At({0.5f, 0.2f}, {360.0f, 110.0f}, {-200.0f, 0.0f}), kIconNext,
                              "Next");
    Button* start = MakeButton(scene, panel, "StartBtn", At({0.5f, 0.2f}, {360.0f, 110.0f}, {200.0f, 0.0f}),
                               kIconPlay, "Start", kAccentColor);
    Button* help = MakeButton(scene, panel, "HelpButton", At({0.5f, 0.06f}, {320.0f, 88.0f}, {-180.0f, 0.0f}),
                              kIconHelp, "Help");
    Button* license = MakeButton(scene, panel, "LicenseButton", At({0.5f, 0.06f}, {320.0f, 88.0f}, {180.0f, 0.0f}),
                                 kIconLicense, "Licenses");

    NetworkAlert network = MakeNetworkAlert(scene, canvas);

    auto* script = scene.CreateObject("MenuScene")->AddComponent<MenuScene>();
    script->mOnVRTgl = on.toggle;
    script->mOffVRTgl = off.toggle;
    script->mVRFalseOffGraphic = off.offGraphic;
    script->mVRTrueOffGraphic = on.offGraphic;
    script->mHelpBtn = help;
    script->mLicenseBtn = license;
    script->mNextBtn = next;
    script->mStartBtn = start;
    script->AlertCanvas = canvas;
    script->mEndAlertItemPrefab = MakeEndAlertTemplate(scene);
    script->mGogglesCountAlertItemPrefab = MakeGogglesCountAlertTemplate(scene);
    script->mCountDownDefaultTimer = kGogglesCountDownSeconds;
    script->mNetworkAlertItemPrefab = network.alert;
    script->mNetworkAlertCloseButton = network.closeButton;
}

}  // namespace vr360
