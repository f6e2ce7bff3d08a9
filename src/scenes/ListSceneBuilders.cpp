#include "scenes/ListSceneBuilders.h"

#include "catalogue/FitListView.h"

#include "catalogue/ChannelListScene.h"
#include "catalogue/ContentListScene.h"
#include "core/AppObject.h"
#include "core/BackendSetup.h"
#include "engine/gaze/RadialTimer.h"
#include "engine/gaze/Reticle.h"
#include "engine/gaze/ScreenFade.h"
#include "engine/text/TextMesh.h"
#include "scenes/ListSceneKit.h"
#include "scenes/SceneBuilders.h"
#include "vr/VRButton.h"
#include "vr/WrapTextMesh.h"

namespace vr360 {

using namespace listui;

namespace {

constexpr float kControlsZ = 6.0f;
constexpr float kTopRowY = 2.05f;
constexpr float kPagingY = -1.68f;
constexpr float kTitleWidthUnits = 5.6f;

// In the viewer the list's scripts move the page title down to (0, 2.4, 6) and the page text,
// the paging arrows and the side buttons up to a row at about y 3.1, near eye level (the camera
// stands at y 3.5). The scene's own heading goes above that row then, so the view reads from
// the top: heading, the row of controls, the title, the cards; the menu button joins the row,
// beside the button at its left end (the content list's "Channels") or alone opposite Reload.
constexpr glm::vec3 kStereoHeading{0.0f, 3.6f, kControlsZ};
constexpr float kStereoRowY = 3.0f;
constexpr float kStereoSideX = 5.75f;
constexpr float kStereoRowStep = 0.7f;

// What both list scenes have: camera, titles, the controls group with the paging controls, the
// holders of the cards and alerts, and the alert templates.
void BuildListBase(Scene& scene, BaseListScene& script, const std::string& heading, bool withPreviousScene) {
    SceneObject* camera = MakeListCamera(scene);
    script.mCamera = camera;
    script.mReticle = camera->GetComponent<Reticle>();

    // The layout is chosen when the scene is built: the app's mode flags are known by then.
    const bool stereo = AppObject::isVRMode();
    SceneObject* menuTitle = scene.CreateObject("MenuTitle");
    MakeText3D(scene, menuTitle, "Heading", stereo ? kStereoHeading : glm::vec3(0.0f, 2.05f, kControlsZ), 0.2f, heading,
               TextAnchor::LowerCenter, kAccent);
    // Low enough to stand clear of the labels under the row of controls when it runs long.
    TextMesh* pageTitle = MakeText3D(scene, nullptr, "PageTitleText", {0.0f, 1.39f, kControlsZ}, 0.28f, "",
                                     TextAnchor::LowerCenter);
    script.mPageTitleText = pageTitle->GetSceneObject();

    SceneObject* controls = scene.CreateObject("Controller");
    const glm::vec3 backAt = !stereo ? glm::vec3(-2.6f, kTopRowY, kControlsZ)
                             : glm::vec3(-kStereoSideX + (withPreviousScene ? kStereoRowStep : 0.0f), kStereoRowY, kControlsZ);
    VRButton* back = MakeIconButton(scene, controls, "BackBtn", backAt, 0.42f,
                                    IconMaterial(IconTexture(Icon::Home, kRaised), "Menu"), "Menu");
    script.mBackBtn = back->GetSceneObject();
    if (withPreviousScene) {
        VRButton* previous = MakeIconButton(scene, controls, "PreviousSceneBtn", {-1.9f, kTopRowY, kControlsZ}, 0.42f,
                                            IconMaterial(IconTexture(Icon::BackArrow, kRaised), "Channels"), "Channels");
        script.mPreviousSceneBtn = previous->GetSceneObject();
    }
    VRButton* reload = MakeIconButton(scene, controls, "ListReloadBtn", {2.6f, kTopRowY, kControlsZ}, 0.42f,
                                      IconMaterial(IconTexture(Icon::Reload, kRaised), "Reload"), "Reload");
    script.mListReloadBtn = reload->GetSceneObject();

    SceneObject* paging = scene.CreateObject("PagingObj", controls);
    script.mPagingObj = paging;
    VRButton* prev = MakeIconButton(scene, paging, "PreviousBtn", {-0.95f, kPagingY, kControlsZ}, 0.4f,
                                    IconMaterial(IconTexture(Icon::Previous, kAccent), "Previous"));
    VRButton* next = MakeIconButton(scene, paging, "NextBtn", {0.95f, kPagingY, kControlsZ}, 0.4f,
                                    IconMaterial(IconTexture(Icon::Next, kAccent), "Next"));
    script.mPreviousBtn = prev->GetSceneObject();
    script.mNextBtn = next->GetSceneObject();
    // Its block, 0.6 wide from its left edge, centres "2 / 3" (of any length) between the arrows,
    // also where the viewer's script moves the text's left edge.
    TextMesh* pageText = MakeText3D(scene, paging, "PageText", {-0.3f, kPagingY, kControlsZ}, 0.22f, "",
                                    TextAnchor::MiddleLeft);
    pageText->SetMinBlockWidth(0.6f);
    pageText->SetAlignment(TextAlignment::Center);
    script.mPageText = pageText->GetSceneObject();

    // The controls are gazed at through the camera's ring, as the scene editor would wire them;
    // the cards and alerts are wired by the scene's code.
    for (VRButton* button : {back, reload, prev, next}) {
        button->m_RadialTimer = camera->GetComponent<RadialTimer>();
        button->m_CameraFade = camera->GetComponent<ScreenFade>();
    }
    if (SceneObject* previous = script.mPreviousSceneBtn.Get()) {
        previous->GetComponent<VRButton>()->m_RadialTimer = camera->GetComponent<RadialTimer>();
        previous->GetComponent<VRButton>()->m_CameraFade = camera->GetComponent<ScreenFade>();
    }

    script.mItemObj = scene.CreateObject("ItemObj");
    script.mAlertObj = scene.CreateObject("AlertObject");
    auto* fit = camera->GetComponent<FitListView>();
    fit->alertLayer = script.mAlertObj;
    fit->keepInView[0] = menuTitle;
    fit->keepInView[1] = script.mPageTitleText;
    fit->keepInView[2] = controls;
    fit->keepInView[3] = script.mItemObj;

    script.mNetworkAlertItemPrefab =
        MakeOneButtonAlertTemplate(scene, "NetworkAlertItemPrefab", Icon::WifiOff,
                                   "No internet connection.\nConnect and try again.", "CloseButton", Icon::Close, "Close");
    script.mDownloadAlertItemPrefab =
        MakeOneButtonAlertTemplate(scene, "DownloadAlertItemPrefab", Icon::Warning,
                                   "This content could not be downloaded.", "CloseButton", Icon::Close, "Close");
    script.mReloadAlertItemPrefab =
        MakeOneButtonAlertTemplate(scene, "ReloadAlertItemPrefab", Icon::Warning,
                                   "The list could not be loaded.", "ReloadButton", Icon::Reload, "Reload");
    script.mLoardingAlertItemPrefab = MakeLoadingAlertTemplate(scene);
    (void)menuTitle;
}

}  // namespace

void BuildChannelListScene(Scene& scene) {
    AddAppObject(scene);
    SceneObject* scriptObject = scene.CreateObject("ChannelListScene");
    // Filled in before the scene's objects wake: the script's creation step reads its fields.
    auto* script = scriptObject->AddComponent<ChannelListScene>();
    BuildListBase(scene, *script, "CHANNELS", false);
    script->mPageTitleText->GetComponent<TextMesh>()->SetText("Choose a channel");
    script->mMenuTitle = scene.Find("MenuTitle", true);
    script->mChannelListItemPrefab = MakeChannelCardTemplate(scene);
    // Says where a backend is configured, and offers the demo catalogue in one press.
    const BackendSetup& setup = BackendSetup::Current();
    script->mNoBackendAlertItemPrefab = MakeOneButtonAlertTemplate(
        scene, "NoBackendAlertItemPrefab", Icon::Warning,
        "No catalogue is set up. Give one in\n" + (setup.configFile.empty() ? std::string("config.json") : setup.configFile) +
            "\nor try the demo catalogue.",
        "DemoButton", Icon::Play, "Demo");
}

void BuildContentListScene(Scene& scene) {
    AddAppObject(scene);
    SceneObject* scriptObject = scene.CreateObject("ContentListScene");
    auto* script = scriptObject->AddComponent<ContentListScene>();
    BuildListBase(scene, *script, "CONTENTS", true);
    script->mMenuTitle = scene.Find("MenuTitle", true);
    script->mController = scene.Find("Controller", true);
    // The channel's title is wrapped by code once the list is in, to one line of the title width.
    TextMesh* title = script->mPageTitleText->GetComponent<TextMesh>();
    auto* wrap = title->GetSceneObject()->AddComponent<WrapTextMesh>();
    wrap->IsWrapOnStart = false;
    wrap->LineNum = 1;
    script->WrapWidth = kTitleWidthUnits / (title->GetCharacterSize() * TextMesh::kUnitsPerPixel);
    script->mPlayMaterial = IconMaterial(IconTexture(Icon::Play, kAccent), "Play");
    script->mDownlordMaterial = IconMaterial(IconTexture(Icon::Download, kAccent), "Download");
    script->mContentListItemPrefab = MakeContentCardTemplate(scene, script->mDownlordMaterial, script->mPlayMaterial);
    script->mDeleteAlertItemPrefab = MakeDeleteAlertTemplate(scene);
    script->mDownloadPopupItemPrefab = MakeDownloadPopupTemplate(scene);
}

}  // namespace vr360
