/*
 * Builds the help and licence scenes from one template, BuildPage, which differs only in script
 * type, title, text and font size. The objects are made from back to front, and the components
 * that act on them are added at the end, when the rects they point to exist: PageScroll gets the
 * body, ScrollHint gets that scroll with the bar and the fade, and the page script gets the back
 * button and the camera's background manager.
 */
#include "menus/InfoPageScenes.h"
#include "menus/PageScroll.h"
#include "menus/ScrollHint.h"
#include "menus/InfoPageLayout.h"
#include "scenes/MenuPageTexts.h"
#include "scenes/MenuSceneBuilders.h"
#include "scenes/MenuUiKit.h"
#include "scenes/SceneBuilders.h"

namespace vr360 {

using namespace menuui;

namespace {

constexpr float kHeaderUnits = 150.0f;
constexpr float kMarginUnits = 48.0f;

// A page: the scrolling body first, with its scroll bar and the fade that says there is more
// below, then the header bar drawn over whatever scrolled under it.
template <class Script>
void BuildPage(Scene& scene, const std::string& title, const char* body, int fontSize) {
    AddAppObject(scene);
    SceneObject* cameraObject = MakeMenuCamera(scene);
    SceneObject* canvas = MakeCanvas(scene);
    SceneObject* panel = MakeSafeAreaPanel(scene, canvas);

    Placement viewportPlace = Span({0.0f, 0.0f}, {1.0f, 1.0f});
    // The viewport is 150 units shorter than the panel and moved down by half of that, so its
    // bottom stays on the panel's bottom and its top meets the header's lower edge. The width
    // loses 48 units on each side.
    viewportPlace.position = glm::vec2(0.0f, -kHeaderUnits / 2.0f);
    viewportPlace.size = glm::vec2(-2.0f * kMarginUnits, -kHeaderUnits);
    SceneObject* viewport = MakeRect(scene, panel, "Viewport", viewportPlace);

    // The body's texts are made by its layout, which knows the width they get.
    Placement bodyPlace{glm::vec2(0.0f, 1.0f), glm::vec2(1.0f, 1.0f), glm::vec2(0.0f), glm::vec2(0.0f)};
    SceneObject* bodyObject = MakeRect(scene, viewport, "Body", bodyPlace);
    auto* bodyRect = bodyObject->GetComponent<RectTransform>();
    // With the pivot on the top edge, the body's height extends downwards from the top of the
    // viewport.
    bodyRect->pivot = glm::vec2(0.5f, 1.0f);
    auto* layout = bodyObject->AddComponent<InfoPageLayout>();
    layout->blocks = ParsePageText(body);
    layout->fontSize = fontSize;
    layout->canvas = canvas->GetComponent<Canvas>();
    // Called only after the blocks, the font size and the canvas are set, since it makes the texts
    // from them.
    layout->Layout();

    // More below: the page's bottom fades out over an arrow pointing down.
    SceneObject* more = MakeRect(scene, viewport, "MoreBelow", Placement{{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 80.0f},
                                                                          {2.0f * kMarginUnits, 160.0f}});
    Image* fade = MakeImage(scene, more, "Fade", Fill(), kBackgroundColor);
    fade->sprite = FadeSprite();
    // The fade lies over the text, so it must not catch pointer input meant for the page; the same
    // holds for the track and the thumb.
    fade->raycastTarget = false;
    MakeIcon(scene, more, "Arrow", At({0.5f, 0.0f}, {90.0f, 90.0f}, {0.0f, 45.0f}), kIconExpandMore, 80, kAccentColor);

    // 10 units wide with its centre 6 inside the right edge, so 1 unit stays free beside it; the
    // height leaves 12 units at each end.
    Image* track = MakeImage(scene, viewport, "ScrollBar", Placement{{1.0f, 0.0f}, {1.0f, 1.0f}, {-6.0f, 0.0f},
                                                                       {10.0f, -24.0f}},
                             glm::vec4(1.0f, 1.0f, 1.0f, 0.08f));
    track->sprite = MakePlateSprite(glm::vec4(1.0f), "ScrollTrack", {10.0f, 60.0f});
    track->raycastTarget = false;
    Image* thumb = MakeImage(scene, track->GetSceneObject(), "Thumb", Fill(), glm::vec4(kDimTextColor.r, kDimTextColor.g,
                                                                                          kDimTextColor.b, 0.7f));
    thumb->sprite = MakePlateSprite(glm::vec4(1.0f), "ScrollThumb", {10.0f, 60.0f});
    thumb->raycastTarget = false;

    Image* header = MakeImage(scene, panel, "Header", Span({0.0f, 1.0f}, {1.0f, 1.0f}), kPanelColor);
    auto* headerRect = header->GetSceneObject()->GetComponent<RectTransform>();
    // Hung from the panel's top edge, the header fills exactly the 150 units that the viewport
    // leaves free.
    headerRect->pivot = glm::vec2(0.5f, 1.0f);
    headerRect->sizeDelta = glm::vec2(0.0f, kHeaderUnits);
    MakeText(scene, header->GetSceneObject(), "Title", Fill(), title, 60);
    Button* back = MakeButton(scene, header->GetSceneObject(), "BackBtn",
                              At({0.0f, 0.5f}, {260.0f, 96.0f}, {170.0f, 0.0f}), kIconBack, "Back",
                              kRaisedColor);

    auto* scroll = viewport->AddComponent<PageScroll>();
    scroll->content = bodyRect;
    auto* hint = viewport->AddComponent<ScrollHint>();
    hint->scroll = scroll;
    hint->track = track->GetSceneObject()->GetComponent<RectTransform>();
    hint->thumb = thumb->GetSceneObject()->GetComponent<RectTransform>();
    hint->more = more->GetComponent<RectTransform>();

    // The object's name follows the title text while the script follows the template argument: any
    // title other than "Help" names the object LicenseScene, so a changed help title would change
    // the name too.
    auto* script = scene.CreateObject(title == "Help" ? "HelpScene" : "LicenseScene")->AddComponent<Script>();
    script->mBackBtn = back;
    script->mBackGroundManager = cameraObject->GetComponent<BackGroundManager>();
}

}  // namespace

void BuildHelpScene(Scene& scene) { BuildPage<HelpScene>(scene, "Help", kHelpPageText, 32); }

void BuildLicenseScene(Scene& scene) { BuildPage<LicenseScene>(scene, "Licenses", kLicensePageText, 28); }

}  // namespace vr360
