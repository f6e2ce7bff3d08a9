#include "menus/SelectGyroScript.h"
#include "menus/SelectVRScript.h"
#include "scenes/MenuSceneBuilders.h"
#include "scenes/MenuUiKit.h"
#include "scenes/SceneBuilders.h"

namespace vr360 {

using namespace menuui;

namespace {

struct ModeChoice {
    std::string title;
    char32_t onGlyph;
    std::string onTitle, onCaption;
    char32_t offGlyph;
    std::string offTitle, offCaption;
};


// The layout both selection scenes share; `script` receives its controls.
SceneObject* BuildSelectLayout(Scene& scene, BaseSelectScene& script, const ModeChoice& choice) {
    MakeMenuCamera(scene);
    SceneObject* canvas = MakeCanvas(scene);
    SceneObject* panel = MakeSafeAreaPanel(scene, canvas);

    MakeText(scene, panel, "Title", Span({0.15f, 0.86f}, {0.85f, 0.97f}), choice.title, 64);
    Button* back = MakeButton(scene, panel, "BackBtn", At({0.0f, 1.0f}, {260.0f, 96.0f}, {170.0f, -80.0f}),
                              kIconBack, "Back");

    auto* group = MakeRect(scene, panel, "ModeToggles", Fill())->AddComponent<ToggleGroup>();
    const glm::vec2 cardSize(400.0f, 480.0f);
    ModeToggle off = MakeModeToggle(scene, panel, "OffTgl", At({0.28f, 0.52f}, cardSize), group, choice.offGlyph,
                                    choice.offTitle, choice.offCaption, "FalseOffGraphic");
    ModeToggle on = MakeModeToggle(scene, panel, "OnTgl", At({0.72f, 0.52f}, cardSize), group, choice.onGlyph,
                                   choice.onTitle, choice.onCaption, "TrueOffGraphic");
    off.toggle->SetIsOnWithoutNotify(true);

    Button* next = MakeButton(scene, panel, "NextBtn", At({0.5f, 0.2f}, {360.0f, 110.0f}, {-200.0f, 0.0f}), kIconNext,
                              "Next");
    // The Start plate takes its colour from its sprite, enabled or disabled.
    Button* start = MakeButton(scene, panel, "StartBtn", At({0.5f, 0.2f}, {360.0f, 110.0f}, {200.0f, 0.0f}),
                               kIconPlay, "Start", glm::vec4(1.0f));
    Button* help = MakeButton(scene, panel, "HelpButton", At({0.5f, 0.06f}, {320.0f, 88.0f}, {-180.0f, 0.0f}),
                              kIconHelp, "Help");
    Button* license = MakeButton(scene, panel, "LicenseButton", At({0.5f, 0.06f}, {320.0f, 88.0f}, {180.0f, 0.0f}),
                                 kIconLicense, "Licenses");
    auto* startImage = start->GetSceneObject()->GetComponent<Image>();
    script.mStartBtnTrueSprite = MakePlateSprite(kAccentColor, "StartBtnTrueSprite");
    script.mStartBtnFalseSprite = MakePlateSprite(glm::vec4(0.32f, 0.34f, 0.40f, 1.0f), "StartBtnFalseSprite");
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
                      ModeChoice{"Steering", kIconScreenRotation, "Motion", "The view follows the\nphone's movement",
                                 kIconTouchApp, "Drag", "Turn the view\nwith a finger"});
}

void BuildSelectVRScene(Scene& scene) {
    AddAppObject(scene);
    auto* script = scene.CreateObject("SelectVRScript")->AddComponent<SelectVRScript>();
    SceneObject* canvas = BuildSelectLayout(
        scene, *script,
        ModeChoice{"Stereo", kIconViewer, "Stereo", "Two pictures side by side\nfor the viewer's lenses",
                   kIconLandscape, "Single", "One picture on the\nwhole screen"});
    script->AlertCanvas = canvas;
    script->mGogglesCountAlertItemPrefab = MakeGogglesCountAlertTemplate(scene);
    script->mCountDownDefaultTimer = kGogglesCountDownSeconds;
}

}  // namespace vr360
