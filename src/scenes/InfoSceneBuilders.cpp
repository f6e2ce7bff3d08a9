#include <algorithm>

#include "menus/InfoPageScenes.h"
#include "menus/PageScroll.h"
#include "scenes/MenuPageTexts.h"
#include "scenes/MenuSceneBuilders.h"
#include "scenes/MenuUiKit.h"
#include "scenes/SceneBuilders.h"

namespace vr360 {

using namespace menuui;

namespace {

constexpr float kHeaderUnits = 150.0f;
constexpr float kMarginUnits = 48.0f;

// A page: the scrolling body first, then the header bar drawn over whatever scrolled under it.
template <class Script>
void BuildPage(Scene& scene, const std::string& title, const char* body, int fontSize) {
    AddAppObject(scene);
    SceneObject* cameraObject = MakeMenuCamera(scene);
    SceneObject* canvas = MakeCanvas(scene);
    SceneObject* panel = MakeSafeAreaPanel(scene, canvas);

    Placement viewportPlace = Span({0.0f, 0.0f}, {1.0f, 1.0f});
    viewportPlace.position = glm::vec2(0.0f, -kHeaderUnits / 2.0f);
    viewportPlace.size = glm::vec2(-2.0f * kMarginUnits, -kHeaderUnits);
    SceneObject* viewport = MakeRect(scene, panel, "Viewport", viewportPlace);

    // The body's width is known from the canvas, so the text is broken into lines here.
    const float canvasWidth = canvas->GetComponent<Canvas>()->GetRect().width;
    int lines = 0;
    const std::string wrapped = WrapToWidth(body, fontSize, canvasWidth - 2.0f * kMarginUnits - 16.0f, &lines);
    const float bodyHeight = lines * LineHeightUnits(fontSize) + kMarginUnits;
    Placement bodyPlace{glm::vec2(0.0f, 1.0f), glm::vec2(1.0f, 1.0f), glm::vec2(0.0f), glm::vec2(0.0f, bodyHeight)};
    Text* text = MakeText(scene, viewport, "Body", bodyPlace, wrapped, fontSize, TextAnchor::UpperLeft);
    auto* bodyRect = text->GetSceneObject()->GetComponent<RectTransform>();
    bodyRect->pivot = glm::vec2(0.5f, 1.0f);

    Image* header = MakeImage(scene, panel, "Header", Span({0.0f, 1.0f}, {1.0f, 1.0f}), kPanelColor);
    auto* headerRect = header->GetSceneObject()->GetComponent<RectTransform>();
    headerRect->pivot = glm::vec2(0.5f, 1.0f);
    headerRect->sizeDelta = glm::vec2(0.0f, kHeaderUnits);
    MakeText(scene, header->GetSceneObject(), "Title", Fill(), title, 60);
    Button* back = MakeButton(scene, header->GetSceneObject(), "BackBtn",
                              At({0.0f, 0.5f}, {260.0f, 96.0f}, {170.0f, 0.0f}), kIconBack, "Back",
                              kRaisedColor);

    auto* scroll = viewport->AddComponent<PageScroll>();
    scroll->content = bodyRect;

    auto* script = scene.CreateObject(title == "Help" ? "HelpScene" : "LicenseScene")->AddComponent<Script>();
    script->mBackBtn = back;
    script->mBackGroundManager = cameraObject->GetComponent<BackGroundManager>();
}

}  // namespace

void BuildHelpScene(Scene& scene) { BuildPage<HelpScene>(scene, "Help", kHelpPageText, 34); }

void BuildLicenseScene(Scene& scene) { BuildPage<LicenseScene>(scene, "Licenses", kLicensePageText, 26); }

}  // namespace vr360
