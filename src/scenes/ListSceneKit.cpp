#include "scenes/ListSceneKit.h"

#include "catalogue/CardButtonRow.h"

#include "catalogue/ChannelListItem.h"
#include "catalogue/ContentListItem.h"
#include "catalogue/FitListView.h"
#include "engine/gaze/EyeRaycaster.h"
#include "engine/gaze/GazeTarget.h"
#include "engine/gaze/RadialTimer.h"
#include "engine/gaze/Reticle.h"
#include "engine/gaze/ScreenFade.h"
#include "engine/render/Camera.h"
#include "engine/render/Collider.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/text/TextMesh.h"
#include "vr/VRButton.h"
#include "vr/ViewControls.h"
#include "vr/WrapTextMesh.h"

namespace vr360::listui {

namespace {
// Each text made here uses this one font size; texts of different height differ in character size
// alone. The wrap widths are in pixels at this size, so they follow it too.
constexpr int kFontSize = 48;
constexpr float kFontLinePixels = 1.17f * kFontSize;  // the line box of the default font at that size

// A line box is 1.17 * 48 = 56.16 pixels high, and a pixel covers kUnitsPerPixel times the
// character size in the world; this solves for the character size. A line height of 0.17 gives
// about 0.00303 / kUnitsPerPixel.
float CharacterSizeFor(float lineHeight) { return lineHeight / (kFontLinePixels * TextMesh::kUnitsPerPixel); }

// In the card templates the visible parts hang one level down, so the groups that the stereo
// mode moves ("ListItemBackground", "ListItemBackgroundGradation", "ContentListItem") already
// stand where it puts them, and the card looks the same in every mode.
constexpr glm::vec3 kChannelBackOffset{0.0f, 0.3f, 0.0f};
constexpr glm::vec3 kChannelFrontOffset{0.0f, 0.3f, -0.1f};
// The offsets move the empty groups, not what is seen: the children subtract the same offset
// again, so changing one here leaves the card as built looking the same.
constexpr glm::vec3 kContentBackOffset{-1.72f, 0.1f, 4.1f};
constexpr glm::vec3 kContentFrontOffset{-1.72f, 0.1f, 4.0f};
constexpr float kLayer = -0.01f;  // towards the camera: in front of the card's plate
}  // namespace

// Makes a new material on each call, so tinting one icon leaves the others alone unless they were
// handed the same material.
MaterialPtr IconMaterial(TexturePtr texture, std::string name) {
    MaterialPtr material = Material::Create("Unlit/Transparent");
    material->SetMainTexture(std::move(texture));
    material->SetColor(glm::vec4(1.0f));
    material->name = std::move(name);
    return material;
}

SceneObject* MakeListCamera(Scene& scene) {
    SceneObject* cameraObject = scene.CreateObject("Main Camera");
    cameraObject->SetTag("MainCamera");
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->backgroundColor = kBackground;
    cameraObject->AddComponent<EyeRaycaster>();
    cameraObject->AddComponent<RadialTimer>();
    cameraObject->AddComponent<Reticle>();
    cameraObject->AddComponent<ScreenFade>();
    AddViewControls(*cameraObject);
    cameraObject->AddComponent<FitListView>();
    return cameraObject;
}

TextMesh* MakeText3D(Scene& scene, SceneObject* parent, std::string name, glm::vec3 localPosition, float lineHeight,
                     std::string text, TextAnchor anchor, glm::vec4 colour) {
    SceneObject* object = scene.CreateObject(std::move(name), parent);
    object->GetTransform().SetLocalPosition(localPosition);
    auto* mesh = object->AddComponent<TextMesh>();
    mesh->SetFontSize(kFontSize);
    mesh->SetCharacterSize(CharacterSizeFor(lineHeight));
    mesh->SetAnchor(anchor);
    // Only the centre column of anchors gets centred lines. A right-hand anchor places the block
    // by its right side, but its lines are still aligned left.
    const bool centred = anchor == TextAnchor::UpperCenter || anchor == TextAnchor::MiddleCenter ||
                         anchor == TextAnchor::LowerCenter;
    mesh->SetAlignment(centred ? TextAlignment::Center : TextAlignment::Left);
    mesh->SetColor(colour);
    mesh->SetText(std::move(text));
    return mesh;
}

void WrapText3D(TextMesh& text, float widthUnits, int lines) {
    auto* wrap = text.GetSceneObject()->AddComponent<WrapTextMesh>();
    wrap->LineNum = lines;
    // WrapTextMesh measures in font pixels, so the world width is divided by the size of one
    // pixel. A width of 1.9 at line height 0.17 comes to 1.9 * 56.16 / 0.17, about 628 pixels. The
    // character size must therefore be set first, and changing it later leaves this width stale.
    wrap->WrapWidth = widthUnits / (text.GetCharacterSize() * TextMesh::kUnitsPerPixel);
    wrap->IsWrapOnStart = true;
}

SceneObject* MakePanel(Scene& scene, SceneObject* parent, std::string name, glm::vec3 localPosition, glm::vec2 size,
                       glm::vec4 colour) {
    SceneObject* object = scene.CreateObject(std::move(name), parent);
    object->GetTransform().SetLocalPosition(localPosition);
    MaterialPtr material = Material::Create("Unlit/Color");
    material->SetColor(colour);
    object->AddComponent<MeshRenderer>(Mesh::CreateQuad(size.x, size.y), material);
    return object;
}

VRButton* MakeIconButton(Scene& scene, SceneObject* parent, std::string name, glm::vec3 localPosition, float diameter,
                         const MaterialPtr& material, const std::string& label) {
    SceneObject* object = scene.CreateObject(std::move(name), parent);
    object->GetTransform().SetLocalPosition(localPosition);
    // The quad and the collider are both square; the round look comes from the texture's
    // transparency, so the corners outside the disc react as well.
    object->AddComponent<MeshRenderer>(Mesh::CreateQuad(diameter, diameter), material);
    auto* collider = object->AddComponent<BoxCollider>();
    // The depth matters on alerts: at z -0.01 the button's collider reaches forward to -0.035,
    // ahead of the alert plate's front face at -0.01, so a ray from the camera meets the button
    // first.
    collider->size = glm::vec3(diameter, diameter, 0.05f);
    auto* target = object->AddComponent<GazeTarget>();
    auto* button = object->AddComponent<VRButton>();
    button->m_InteractiveItem = target;
    // The label hangs on the button, 0.04 below its lower edge: for a diameter of 0.36 its top is
    // at -0.18 - 0.04 = -0.22. An empty label makes no object at all.
    if (!label.empty()) {
        MakeText3D(scene, object, "Label", {0.0f, -diameter * 0.5f - 0.04f, kLayer}, 0.11f, label, TextAnchor::UpperCenter,
                   kDimText);
    }
    return button;
}

SceneObject* MakeChannelCardTemplate(Scene& scene) {
    SceneObject* card = scene.CreateTemplate("ChannelListItemPrefab");
    card->AddComponent<ChannelListItem>();
    SceneObject* back = scene.CreateObject("ListItemBackground", card);
    back->GetTransform().SetLocalPosition(kChannelBackOffset);
    // Subtracting the group's offset puts the plate at (0, 0, 0.02) from the card's own origin,
    // 0.03 behind the texts and picture at kLayer.
    MakePanel(scene, back, "Plate", glm::vec3(0.0f, 0.0f, 0.02f) - kChannelBackOffset, {2.1f, 2.0f}, kCardColor);

    SceneObject* front = scene.CreateObject("ListItemBackgroundGradation", card);
    front->GetTransform().SetLocalPosition(kChannelFrontOffset);
    // Added to each child's position to cancel the group's offset, so the numbers below read as
    // positions from the card's origin.
    const glm::vec3 o = -kChannelFrontOffset;
    SceneObject* thumbnail = scene.CreateObject("Thumbnail", front);
    thumbnail->GetTransform().SetLocalPosition(o + glm::vec3(0.0f, 0.42f, kLayer));
    MaterialPtr picture = Material::Create("Unlit/Texture");
    picture->SetMainTexture(PlaceholderTexture());
    thumbnail->AddComponent<MeshRenderer>(Mesh::CreateQuad(1.9f, 0.95f), picture);
    // The picture is the card's only press area: the plate and the texts have no collider.
    thumbnail->AddComponent<BoxCollider>()->size = glm::vec3(1.9f, 0.95f, 0.05f);
    auto* target = thumbnail->AddComponent<GazeTarget>();
    thumbnail->AddComponent<VRButton>()->m_InteractiveItem = target;

    TextMesh* title = MakeText3D(scene, front, "Title", o + glm::vec3(-0.95f, -0.12f, kLayer), 0.17f, "",
                                 TextAnchor::UpperLeft);
    // Two lines of 0.17 from -0.12 end near -0.46, just above the summary at -0.52, whose three
    // lines of 0.12 end near -0.88. The plate's lower edge is at -1.0, so there is no room for
    // another summary line.
    WrapText3D(*title, 1.9f, 2);
    TextMesh* summary = MakeText3D(scene, front, "Sammary", o + glm::vec3(-0.95f, -0.52f, kLayer), 0.12f, "",
                                   TextAnchor::UpperLeft, kDimText);
    WrapText3D(*summary, 1.9f, 3);
    return card;
}

SceneObject* MakeContentCardTemplate(Scene& scene, const MaterialPtr& downloadLook, const MaterialPtr& playLook) {
    SceneObject* card = scene.CreateTemplate("ContentListItemPrefab");
    auto* item = card->AddComponent<ContentListItem>();
    SceneObject* back = scene.CreateObject("ContentListItem", card);
    back->GetTransform().SetLocalPosition(kContentBackOffset);
    MakePanel(scene, back, "Plate", glm::vec3(0.0f, 0.05f, 0.02f) - kContentBackOffset, {2.1f, 2.5f}, kCardColor);

    SceneObject* front = scene.CreateObject("ListItemBackgroundGradation", card);
    front->GetTransform().SetLocalPosition(kContentFrontOffset);
    const glm::vec3 o = -kContentFrontOffset;
    SceneObject* thumbnail = scene.CreateObject("Thumbnail", front);
    thumbnail->GetTransform().SetLocalPosition(o + glm::vec3(0.0f, 0.72f, kLayer));
    MaterialPtr picture = Material::Create("Unlit/Texture");
    picture->SetMainTexture(PlaceholderTexture());
    thumbnail->AddComponent<MeshRenderer>(Mesh::CreateQuad(1.9f, 0.95f), picture);

    TextMesh* title = MakeText3D(scene, front, "Title", o + glm::vec3(-0.95f, 0.16f, kLayer), 0.15f, "",
                                 TextAnchor::UpperLeft);
    WrapText3D(*title, 1.9f, 2);
    TextMesh* author = MakeText3D(scene, front, "Author", o + glm::vec3(-0.95f, -0.18f, kLayer), 0.11f, "",
                                  TextAnchor::UpperLeft, kAccent);
    WrapText3D(*author, 1.9f, 1);
    TextMesh* summary = MakeText3D(scene, front, "Sammary", o + glm::vec3(-0.95f, -0.33f, kLayer), 0.11f, "",
                                   TextAnchor::UpperLeft, kDimText);
    WrapText3D(*summary, 1.9f, 2);

    const float y = -0.88f;
    VRButton* stream = MakeIconButton(scene, front, "StreamingPlayButton", o + glm::vec3(-0.62f, y, kLayer), 0.34f,
                                      IconMaterial(IconTexture(Icon::Stream, kAccent), "Stream"), "Stream");
    VRButton* download = MakeIconButton(scene, front, "ContentDLButton", o + glm::vec3(0.0f, y, kLayer), 0.34f,
                                        downloadLook, "Download");
    VRButton* remove = MakeIconButton(scene, front, "DeleteButton", o + glm::vec3(0.62f, y, kLayer), 0.34f,
                                      IconMaterial(IconTexture(Icon::Delete, kDanger), "Delete"), "Delete");
    item->mStreamingButtonObj = stream->GetSceneObject();
    item->mDownlordButtonObj = download->GetSceneObject();
    item->mDeleteButton = remove->GetSceneObject();
    auto* row = front->AddComponent<CardButtonRow>();
    row->buttons = {stream->GetSceneObject(), download->GetSceneObject(), remove->GetSceneObject()};
    row->centreX = o.x;
    row->labels = {{downloadLook, "Download"}, {playLook, "Play"}};
    return card;
}

namespace {
// Wide enough to hide the two middle cards' buttons and sides whole.
constexpr glm::vec2 kAlertSize{3.35f, 1.9f};

// The plate of an alert, with a collider so that taps on it do not reach the cards behind. It
// stands in front of the middle of the arc, below the page title and the row of controls (their
// labels stay whole), and reaches down past the buttons of the cards behind it, so that none of
// them shows half under its edge.
SceneObject* MakeAlertRoot(Scene& scene, std::string name, glm::vec2 size) {
    SceneObject* alert = scene.CreateTemplate(std::move(name));
    alert->GetTransform().SetLocalPosition({0.0f, 0.0f, 4.4f});
    SceneObject* plate = MakePanel(scene, alert, "Panel", {0.0f, 0.0f, 0.0f}, size, kAlertColor);
    // The collider sits on the plate rather than on the root, so it follows when the plate alone
    // is moved, as the download popup does.
    plate->AddComponent<BoxCollider>()->size = glm::vec3(size, 0.02f);
    return alert;
}
}  // namespace

SceneObject* MakeOneButtonAlertTemplate(Scene& scene, std::string name, Icon picture, const std::string& message,
                                        const std::string& buttonName, Icon buttonIcon, const std::string& buttonLabel) {
    SceneObject* alert = MakeAlertRoot(scene, std::move(name), kAlertSize);
    SceneObject* icon = MakePanel(scene, alert, "Icon", {0.0f, 0.52f, kLayer}, {0.5f, 0.5f}, kText);
    // The panel supplies just the quad: its plain colour material is replaced here by the icon's,
    // so the colour given above is never seen.
    icon->GetComponent<MeshRenderer>()->SetSharedMaterial(IconMaterial(IconTexture(picture, glm::vec4(0.0f), kAccent), "AlertIcon"));
    // The messages are the app's own and carry their line breaks: the card texts' wrapping
    // breaks anywhere in a word ("t" / "ry again").
    MakeText3D(scene, alert, "AlertText", {0.0f, 0.18f, kLayer}, 0.15f, message, TextAnchor::UpperCenter);
    // The button's top edge is at -0.32 and the message starts at 0.18 with lines of 0.15, so
    // three lines fit (down to -0.27) and a fourth would run into the button.
    MakeIconButton(scene, alert, buttonName, {0.0f, -0.5f, kLayer}, 0.36f,
                   IconMaterial(IconTexture(buttonIcon, kAccent), buttonName), buttonLabel);
    return alert;
}

SceneObject* MakeLoadingAlertTemplate(Scene& scene) {
    // Wide enough for the demo catalogue's progress line ("Making the demo catalogue… 42%").
    SceneObject* alert = MakeAlertRoot(scene, "LoadingAlert", {2.8f, 1.1f});
    SceneObject* icon = MakePanel(scene, alert, "Icon", {0.0f, 0.15f, kLayer}, {0.45f, 0.45f}, kText);
    icon->GetComponent<MeshRenderer>()->SetSharedMaterial(
        IconMaterial(IconTexture(Icon::Loading, glm::vec4(0.0f), kAccent), "Loading"));
    MakeText3D(scene, alert, "AlertText", {0.0f, -0.25f, kLayer}, 0.15f, "Loading…", TextAnchor::MiddleCenter);
    return alert;
}

SceneObject* MakeDeleteAlertTemplate(Scene& scene) {
    SceneObject* alert = MakeAlertRoot(scene, "DeleteAlertItemPrefab", kAlertSize);
    SceneObject* icon = MakePanel(scene, alert, "Icon", {0.0f, 0.52f, kLayer}, {0.5f, 0.5f}, kText);
    icon->GetComponent<MeshRenderer>()->SetSharedMaterial(
        IconMaterial(IconTexture(Icon::Delete, glm::vec4(0.0f), kDanger), "DeleteIcon"));
    MakeText3D(scene, alert, "AlertText", {0.0f, 0.18f, kLayer}, 0.15f, "Delete this content from the device?",
               TextAnchor::UpperCenter);
    // The object is named "OKButton" although its label reads "Delete". The two buttons stand 1.1
    // apart, which leaves a gap of 0.74 between their edges.
    MakeIconButton(scene, alert, "OKButton", {-0.55f, -0.5f, kLayer}, 0.36f,
                   IconMaterial(IconTexture(Icon::Check, kDanger), "OK"), "Delete");
    MakeIconButton(scene, alert, "CancelButton", {0.55f, -0.5f, kLayer}, 0.36f,
                   IconMaterial(IconTexture(Icon::Close, kRaised), "Cancel"), "Cancel");
    return alert;
}

}  // namespace vr360::listui

namespace vr360::listui {

SceneObject* MakeDownloadPopupTemplate(Scene& scene) {
    // Laid out around the places the head-mounted mode gives the percentage (0.49 below the
    // popup's origin) and the cancel label (1.22 right, 0.98 below): the bar just above the
    // percentage and the cancel button above its label at the lower right, so that the popup
    // reads the same in every mode. The plate reaches down past the label.
    SceneObject* popup = MakeAlertRoot(scene, "DownloadPopupItemPrefab", {3.0f, 2.2f});
    if (SceneObject* plate = popup->FindChild("Panel")) plate->GetTransform().SetLocalPosition({0.0f, -0.1f, 0.0f});
    SceneObject* heading = scene.CreateObject("GameObject", popup);
    TextMesh* name = MakeText3D(scene, heading, "ContentName", {0.0f, 0.7f, kLayer}, 0.16f, "", TextAnchor::UpperCenter);
    WrapText3D(*name, 2.6f, 2);
    MakeText3D(scene, popup, "Downloading", {0.0f, 0.05f, kLayer}, 0.12f, "Downloading…", TextAnchor::MiddleCenter,
               kDimText);
    constexpr float kBarWidth = 2.4f;
    SceneObject* track = MakePanel(scene, popup, "DownloadAlertBack", {0.0f, -0.22f, kLayer}, {kBarWidth, 0.12f}, kRaised);
    SceneObject* canvas = scene.CreateObject("Canvas", track);
    canvas->GetTransform().SetLocalPosition({-kBarWidth / 2, 0.0f, -0.005f});
    // The bar grows to the right from the track's left end: its mesh starts at its origin and
    // its x scale is the fraction done. A mesh of the 3D scene, so each eye draws it.
    SceneObject* bar = scene.CreateObject("ProgressBar", canvas);
    MeshPtr mesh = Mesh::CreateQuad(kBarWidth, 0.12f);
    for (Vertex& v : mesh->vertices) v.position.x += kBarWidth / 2;
    mesh->MarkChanged();
    MaterialPtr fill = Material::Create("Unlit/Color");
    fill->SetColor(kAccent);
    bar->AddComponent<MeshRenderer>(mesh, fill);
    bar->GetTransform().SetLocalScale({0.0001f, 1.0f, 1.0f});
    MakeText3D(scene, popup, "Percentage", {0.0f, -0.49f, kLayer}, 0.16f, "0%", TextAnchor::MiddleCenter);
    VRButton* cancel = MakeIconButton(scene, popup, "DownloarCancelButton", {1.22f, -0.74f, kLayer}, 0.36f,
                                      IconMaterial(IconTexture(Icon::Close, kRaised), "Cancel"));
    MakeText3D(scene, cancel->GetSceneObject(), "DownlaodCancel", {0.0f, -0.22f, kLayer}, 0.11f, "Cancel",
               TextAnchor::UpperCenter, kDimText);
    return popup;
}

}  // namespace vr360::listui
