/*
 * Assembles the "Menu" scene: app object and camera first, then a canvas with a safe-area panel
 * holding the controls, and finally the script that runs them. Positions come from one
 * LayoutChoiceScene() call, which reads the screen size at that moment. The builder gives the
 * widgets no handlers; it hands their pointers to MenuScene, so a control added here also needs a
 * field set at the end.
 */
#include "menus/DemoProgressLine.h"
#include "menus/MenuScene.h"
#include "menus/ReloadOnResize.h"
#include "scenes/MenuSceneBuilders.h"
#include "scenes/MenuUiKit.h"
#include "scenes/SceneBuilders.h"

namespace vr360 {

using namespace menuui;

void BuildMenuScene(Scene& scene) {
    AddAppObject(scene);
    MakeMenuCamera(scene);
    SceneObject* canvas = MakeCanvas(scene);
    // Laid out for this screen; a resized window gets the scene again, laid out anew.
    canvas->AddComponent<ReloadOnResize>();
    SceneObject* panel = MakeSafeAreaPanel(scene, canvas);

    const ChoiceLayout layout = LayoutChoiceScene();
    MakeText(scene, panel, "Title", layout.title, "vr360", 84, TextAnchor::MiddleCenter, kAccentColor);
    MakeText(scene, panel, "Subtitle", layout.subtitle, "How will you watch?", 44);

    // The group has to exist before the two cards, since MakeModeToggle joins each toggle to it.
    auto* group = MakeRect(scene, panel, "ModeToggles", Fill())->AddComponent<ToggleGroup>();
    ModeToggle off = MakeModeToggle(scene, panel, "OffVRTgl", layout.offToggle, group, kIconSmartphone,
                                    "Hand-held", "Drag a finger or move\nthe phone to look around", "VRFalseOffGraphic");
    ModeToggle on = MakeModeToggle(scene, panel, "OnVRTgl", layout.onToggle, group, ViewerGogglesSprite(), "Viewer",
                                   "Put the phone in goggles;\nlook at a button to press it", "VRTrueOffGraphic");
    off.toggle->SetIsOnWithoutNotify(true);

    SceneObject* actions = MakeActionRow(scene, panel, "Actions", layout.actions);
    // Next and Start get the same centred placement on purpose: the ActionRow on their parent
    // spreads them out.
    Button* next = MakeButton(scene, actions, "NextBtn", At({0.5f, 0.5f}, layout.actionSize), kIconNext, "Next",
                              kRaisedColor);
    Button* start = MakeButton(scene, actions, "StartBtn", At({0.5f, 0.5f}, layout.actionSize), kIconPlay, "Start",
                               kAccentColor);
    Button* help = MakeButton(scene, panel, "HelpButton", layout.help, kIconHelp, "Help");
    Button* license = MakeButton(scene, panel, "LicenseButton", layout.license, kIconLicense, "Licenses");

    // While the demo catalogue is made in the background: how far it is.
    Text* demoLine = MakeText(scene, panel, "DemoProgress", layout.status, "", 30, TextAnchor::MiddleCenter, kDimTextColor);
    demoLine->GetSceneObject()->SetActive(false);
    // The component sits on the panel, not on the text, so its own object stays active while the
    // line is hidden.
    panel->AddComponent<DemoProgressLine>()->line = demoLine;

    // Parented to the canvas instead of the panel, so its shade also covers the margins outside
    // the safe area.
    NetworkAlert network = MakeNetworkAlert(scene, canvas);

    auto* script = scene.CreateObject("MenuScene")->AddComponent<MenuScene>();
    script->mOnVRTgl = on.toggle;
    script->mOffVRTgl = off.toggle;
    // Each overlay belongs to the card of its own mode: VRFalse to the hand-held card, VRTrue to
    // the viewer card.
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
    // Unlike the two templates above, this is a live object of the scene, already built and
    // inactive, despite the field's name.
    script->mNetworkAlertItemPrefab = network.alert;
    script->mNetworkAlertCloseButton = network.closeButton;
}

}  // namespace vr360
