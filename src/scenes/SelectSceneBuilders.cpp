/*
 * Builds the two scenes in which the user picks one of two modes, for steering and for the viewer.
 * Each builder adds the AppObject and a script object, then BuildSelectLayout makes the camera,
 * canvas, controls and network alert and stores pointers to them in the script. What differs
 * between the scenes comes in as a ModeChoice. BuildSelectVRScene goes on with the canvas it gets
 * back and adds the gaze time row and the goggles alert.
 */
#include "menus/ReloadOnResize.h"
#include "menus/SelectGyroScript.h"
#include "menus/SelectVRScript.h"
#include "scenes/MenuSceneBuilders.h"
#include "scenes/MenuUiKit.h"
#include "scenes/SceneBuilders.h"

namespace vr360 {

using namespace menuui;

namespace {

// Filled by position in the builders below, so the order of the fields is part of the contract.
// Neighbouring strings would change places without a compile error. The texts of the on choice
// come before those of the off choice, and withNext stands last so that a builder can leave it
// out.
struct ModeChoice {
    std::string title, subtitle;
    ModePicture onPicture;
    std::string onTitle, onCaption;
    ModePicture offPicture;
    std::string offTitle, offCaption;
    // "SelectVR" binds nothing to a Next button, so it has none; "SelectGyro" shows its Next in
    // goggles mode.
    bool withNext = true;
};

// The layout both selection scenes share; `script` receives its controls.
SceneObject* BuildSelectLayout(Scene& scene, BaseSelectScene& script, const ModeChoice& choice) {
    MakeMenuCamera(scene);
    SceneObject* canvas = MakeCanvas(scene);
    // Laid out for this screen; a resized window gets the scene again, laid out anew.
    canvas->AddComponent<ReloadOnResize>();
    SceneObject* panel = MakeSafeAreaPanel(scene, canvas);

    const ChoiceLayout layout = LayoutChoiceScene();
    MakeText(scene, panel, "Title", layout.title, choice.title, 64);
    MakeText(scene, panel, "Subtitle", layout.subtitle, choice.subtitle, 40, TextAnchor::MiddleCenter, kDimTextColor);
    Button* back = MakeButton(scene, panel, "BackBtn", layout.back, kIconBack, "Back");

    // Both toggles are handed this one group, which ties them together as a single choice.
    auto* group = MakeRect(scene, panel, "ModeToggles", Fill())->AddComponent<ToggleGroup>();
    ModeToggle off = MakeModeToggle(scene, panel, "OffTgl", layout.offToggle, group, choice.offPicture, choice.offTitle,
                                    choice.offCaption, "FalseOffGraphic");
    ModeToggle on = MakeModeToggle(scene, panel, "OnTgl", layout.onToggle, group, choice.onPicture, choice.onTitle,
                                   choice.onCaption, "TrueOffGraphic");
    // The scene starts on the off choice. It is set without a notification because the script gets
    // its controls only at the end of this function.
    off.toggle->SetIsOnWithoutNotify(true);

    SceneObject* actions = MakeActionRow(scene, panel, "Actions", layout.actions);
    // Stays null when withNext is false and is stored that way in script.mNextBtn, so code that
    // uses the field must allow for null.
    Button* next = nullptr;
    if (choice.withNext) {
        // Next and Start get the same centred anchor and size, so setting them apart is left to
        // the action row.
        next = MakeButton(scene, actions, "NextBtn", At({0.5f, 0.5f}, layout.actionSize), kIconNext, "Next",
                          kRaisedColor);
    }
    // The Start plate takes its colour from its sprite, enabled or disabled.
    Button* start = MakeButton(scene, actions, "StartBtn", At({0.5f, 0.5f}, layout.actionSize), kIconPlay, "Start",
                               glm::vec4(1.0f));
    Button* help = MakeButton(scene, panel, "HelpButton", layout.help, kIconHelp, "Help");
    Button* license = MakeButton(scene, panel, "LicenseButton", layout.license, kIconLicense, "Licenses");
    auto* startImage = start->GetSceneObject()->GetComponent<Image>();
    script.mStartBtnTrueSprite = MakePlateSprite(kAccentColor, "StartBtnTrueSprite", layout.actionSize);
    script.mStartBtnFalseSprite = MakePlateSprite(glm::vec4(0.32f, 0.34f, 0.40f, 1.0f), "StartBtnFalseSprite",
                                                  layout.actionSize);
    // The image begins with the accent plate. The script holds both plates and, further down, gets
    // this image too, so it can exchange one plate for the other.
    startImage->sprite = script.mStartBtnTrueSprite;

    NetworkAlert network = MakeNetworkAlert(scene, canvas);

    script.mOnTgl = on.toggle;
    script.mOffTgl = off.toggle;
    script.mTrueOffGraphic = on.offGraphic;
    script.mFalseOffGraphic = off.offGraphic;
    script.mStartBtn = start;
    script.mNextBtn = next;
    script.mBackBtn = back;
    script.mHelpBtn = help;
    script.mLicenseBtn = license;
    script.mStartBtnTrueImage = startImage;
    script.mNetworkAlertItemPrefab = network.alert;
    script.mNetworkAlertCloseButton = network.closeButton;
    return canvas;
}

}  // namespace

void BuildSelectGyroScene(Scene& scene) {
    AddAppObject(scene);
    auto* script = scene.CreateObject("SelectGyroScript")->AddComponent<SelectGyroScript>();
    BuildSelectLayout(scene, *script,
                      ModeChoice{"Steering", "How do you turn the view?", kIconScreenRotation, "Motion",
                                 "The view follows the\nphone's movement", kIconTouchApp, "Drag",
                                 "Turn the view\nwith a finger"});
}

void BuildSelectVRScene(Scene& scene) {
    AddAppObject(scene);
    auto* script = scene.CreateObject("SelectVRScript")->AddComponent<SelectVRScript>();
    // The last value, false, is withNext, so no Next button is made and script->mNextBtn is null
    // in this scene.
    SceneObject* canvas = BuildSelectLayout(
        scene, *script,
        ModeChoice{"Viewer", "One picture or two?", ViewerGogglesSprite(), "Stereo",
                   "Two pictures side by side\nfor the viewer's lenses", kIconLandscape, "Single",
                   "One picture on the\nwhole screen", false});
    script->AlertCanvas = canvas;
    // The gaze time: how long a gaze rests on a button to press it.
    SceneObject* panel = canvas->FindChild("SafeArea");
    // The row belongs in the panel made inside BuildSelectLayout, which returns only the canvas,
    // so the panel is looked up by its name and a rename must be made here too. The layout is
    // likewise local to that function and is therefore asked for again.
    SceneObject* dwell = MakeRect(scene, panel, "DwellRow", LayoutChoiceScene().dwell);
    // The offset of 45 is half the width of 90, so a button centred on the row's left edge moves
    // fully inside it and covers 0 to 90. The up button mirrors this with -45 at the right edge.
    script->mDwellDownBtn = MakeButton(scene, dwell, "DwellDownBtn", At({0.0f, 0.5f}, {90.0f, 80.0f}, {45.0f, 0.0f}),
                                       kIconRemove, "");
    script->mDwellText = MakeText(scene, dwell, "DwellTxt", At({0.5f, 0.5f}, {360.0f, 80.0f}), "", 36);
    script->mDwellUpBtn = MakeButton(scene, dwell, "DwellUpBtn", At({1.0f, 0.5f}, {90.0f, 80.0f}, {-45.0f, 0.0f}),
                                     kIconAdd, "");
    script->mGogglesCountAlertItemPrefab = MakeGogglesCountAlertTemplate(scene);
    script->mCountDownDefaultTimer = kGogglesCountDownSeconds;
}

}  // namespace vr360
