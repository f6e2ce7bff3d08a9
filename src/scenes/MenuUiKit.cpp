#include "scenes/MenuUiKit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

#include "engine/render/Camera.h"
#include "engine/render/PixelImage.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "engine/text/Font.h"
#include "engine/text/Utf8.h"
#include "menus/ActionRow.h"
#include "menus/DimWhenDisabled.h"
#include "vr/BackGroundManager.h"
#include "vr/SafeAreaBounds.h"

namespace vr360::menuui {

namespace {
constexpr float kDesignShortSide = 1080.0f;
constexpr const char* kIconFontFamily = "Material Icons";

constexpr float kCornerUnits = 26.0f;

// A rounded rectangle of `color` (alpha-masked) at half the resolution of the `size` units it
// is drawn at. An image stretches its picture, so each plate size gets its own picture, with
// round corners of the same radius everywhere.
//
// Only the corner squares are shaped: every other pixel lies within the radius of the inner
// rectangle and is solid. One solid row is made once and copied into the rows between the
// corners, and into the middle of the corner rows.
TexturePtr RoundedPlate(const glm::vec4& color, glm::vec2 size) {
    const int width = std::max(8, static_cast<int>(std::lround(size.x * 0.5f)));
    const int height = std::max(8, static_cast<int>(std::lround(size.y * 0.5f)));
    const float radius = std::min({kCornerUnits * 0.5f, width * 0.5f, height * 0.5f});
    const std::uint8_t r = static_cast<std::uint8_t>(color.r * 255.0f);
    const std::uint8_t g = static_cast<std::uint8_t>(color.g * 255.0f);
    const std::uint8_t b = static_cast<std::uint8_t>(color.b * 255.0f);
    const auto alphaAt = [&](int x, int y) {
        const float cx = std::clamp(x + 0.5f, radius, width - radius);
        const float cy = std::clamp(y + 0.5f, radius, height - radius);
        const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
        return static_cast<std::uint8_t>(std::clamp(radius - d + 0.5f, 0.0f, 1.0f) * color.a * 255.0f);
    };
    // Pixels farther than this from an edge are inside the inner rectangle's reach on that axis.
    const int corner = std::min({static_cast<int>(std::ceil(radius)) + 1, width / 2, height / 2});
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> solid(rowBytes);
    for (int x = 0; x < width; ++x) {
        std::uint8_t* p = &solid[static_cast<std::size_t>(x) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = alphaAt(x, height / 2);
    }
    PixelImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(rowBytes * height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = &image.rgba[static_cast<std::size_t>(y) * rowBytes];
        std::copy(solid.begin(), solid.end(), row);
        if (y >= corner && y < height - corner) continue;
        for (int x = 0; x < width; ++x) {
            if (x == corner && width - corner > corner) x = width - corner;  // the solid middle
            row[static_cast<std::size_t>(x) * 4 + 3] = alphaAt(x, y);
        }
    }
    TexturePtr texture = Texture::Create(width, height);
    texture->SetWrap(TextureWrap::Clamp);
    texture->SetUseMipmaps(false);
    texture->SetImage(std::move(image));
    return texture;
}

// White plates, tinted by the image colour that draws them; one per size.
SpritePtr SharedPlate(glm::vec2 size) {
    static std::map<std::pair<int, int>, SpritePtr> plates;
    const std::pair<int, int> key(static_cast<int>(std::lround(size.x)), static_cast<int>(std::lround(size.y)));
    SpritePtr& plate = plates[key];
    if (!plate) {
        plate = MakePlateSprite(glm::vec4(1.0f), "Plate", size);
        // Inside the corners' squares, one texel in for the filter, a plate is solid white.
        const float w = static_cast<float>(plate->texture->Width()), h = static_cast<float>(plate->texture->Height());
        const float inset = std::ceil(std::min({kCornerUnits * 0.5f, w * 0.5f, h * 0.5f})) + 2.0f;
        if (w > 2.0f * inset && h > 2.0f * inset) {
            plate->opaqueUv = Rect{inset / w, inset / h, (w - 2.0f * inset) / w, (h - 2.0f * inset) / h};
        }
    }
    return plate;
}

// Material icons fill the em square above the baseline, while a text centres its line box
// (ascender over descender); this is how far an icon's centre sits above the box's centre.
float IconRise(int fontSize) {
    FontPtr font = Font::Get(kIconFontFamily);
    if (!font) return 0.0f;
    const float ascender = font->Ascender(fontSize);
    const float lineHeight = font->LineHeight(fontSize);
    return lineHeight * 0.5f - (ascender - fontSize * 0.5f);
}
}  // namespace

SpritePtr MakePlateSprite(glm::vec4 color, std::string name, glm::vec2 size) {
    return MakeSprite(RoundedPlate(color, size), std::move(name));
}

SpritePtr FadeSprite() {
    static SpritePtr fade = [] {
        constexpr int kRows = 64;
        PixelImage image;
        image.width = 2;
        image.height = kRows;
        image.rgba.assign(static_cast<std::size_t>(2 * kRows * 4), 255);
        for (int y = 0; y < kRows; ++y) {
            // Eased, so the text under it fades out rather than meeting an edge.
            const float t = static_cast<float>(y) / (kRows - 1);
            const auto alpha = static_cast<std::uint8_t>(std::lround(255.0f * t * t * (3.0f - 2.0f * t)));
            for (int x = 0; x < 2; ++x) image.rgba[(static_cast<std::size_t>(y) * 2 + x) * 4 + 3] = alpha;
        }
        TexturePtr texture = Texture::Create(image.width, image.height);
        texture->SetWrap(TextureWrap::Clamp);
        texture->SetUseMipmaps(false);  // before the pixels, so no mipmaps are made for nothing
        texture->SetImage(std::move(image));
        return MakeSprite(texture, "Fade");
    }();
    return fade;
}

SpritePtr ViewerGogglesSprite() {
    // Drawn white at 4x the 64-unit grid below, tinted by its image. A body with rounded
    // corners, the strap leaving its top, two round lenses cut out and a notch for the nose.
    static SpritePtr goggles = [] {
        constexpr int kW = 256, kH = 160;
        PixelImage image;
        image.width = kW;
        image.height = kH;
        image.rgba.assign(static_cast<std::size_t>(kW) * kH * 4, 255);
        auto cover = [](float distanceInside) { return std::clamp(distanceInside + 0.5f, 0.0f, 1.0f); };
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;  // rows from the top
                // Body: rows 40..150, radius 34.
                const float r = 34.0f;
                const float bx = std::clamp(px, 8.0f + r, kW - 8.0f - r), by = std::clamp(py, 40.0f + r, 150.0f - r);
                float a = cover(r - std::hypot(px - bx, py - by));
                // Strap: a band over the top, narrower than the body and joined to it.
                const float strap = std::min({px - 64.0f, kW - 64.0f - px, py - 12.0f, 52.0f - py});
                a = std::max(a, cover(strap));
                // Lenses and the nose notch are holes.
                const float lens = std::min(std::hypot(px - 80.0f, py - 95.0f), std::hypot(px - 176.0f, py - 95.0f)) - 34.0f;
                const float nose = std::hypot(px - 128.0f, py - 158.0f) - 26.0f;
                a = std::min({a, cover(lens), cover(nose)});
                image.rgba[(static_cast<std::size_t>(y) * kW + x) * 4 + 3] = static_cast<std::uint8_t>(a * 255.0f);
            }
        }
        TexturePtr texture = Texture::Create(image.width, image.height);
        texture->SetWrap(TextureWrap::Clamp);
        texture->SetUseMipmaps(false);  // before the pixels, so no mipmaps are made for nothing
        texture->SetImage(std::move(image));
        return MakeSprite(texture, "ViewerGoggles");
    }();
    return goggles;
}

SceneObject* MakeCanvas(Scene& scene) {
    SceneObject* canvasObject = scene.CreateObject("Canvas");
    auto* canvas = canvasObject->AddComponent<Canvas>();
    canvas->referenceResolution = glm::vec2(kDesignShortSide);
    // Match the shorter side, so that both orientations have at least 1080 units each way.
    canvas->matchWidthOrHeight = Screen::Width() >= Screen::Height() ? 1.0f : 0.0f;
    // No full-screen background image: the menu camera clears the screen to kBackgroundColor.
    return canvasObject;
}

SceneObject* MakeSafeAreaPanel(Scene& scene, SceneObject* canvas) {
    SceneObject* panel = MakeRect(scene, canvas, "SafeArea", Fill());
    panel->AddComponent<SafeAreaBounds>();
    return panel;
}

SceneObject* MakeMenuCamera(Scene& scene) {
    SceneObject* cameraObject = scene.CreateObject("Main Camera");
    cameraObject->SetTag("MainCamera");
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->backgroundColor = kBackgroundColor;
    auto* fitter = cameraObject->AddComponent<BackGroundManager>();
    fitter->baseWidth = static_cast<float>(Screen::Width());
    fitter->baseHeight = static_cast<float>(Screen::Height());
    return cameraObject;
}

Text* MakeIcon(Scene& scene, SceneObject* parent, std::string name, const Placement& placement, char32_t glyph,
               int fontSize, glm::vec4 color) {
    Placement centred = placement;
    centred.position.y -= IconRise(fontSize);
    Text* icon = MakeText(scene, parent, std::move(name), centred, Utf8::Encode(glyph), fontSize, TextAnchor::MiddleCenter,
                          color);
    icon->font = Font::Get(kIconFontFamily);
    return icon;
}

Button* MakeButton(Scene& scene, SceneObject* parent, std::string name, const Placement& placement, char32_t glyph,
                   std::string label, glm::vec4 color) {
    Image* plate = MakeImage(scene, parent, std::move(name), placement, color);
    plate->sprite = SharedPlate(placement.size);
    SceneObject* object = plate->GetSceneObject();
    auto* button = object->AddComponent<Button>();
    button->targetGraphic = plate;
    const float height = placement.size.y > 0.0f ? placement.size.y : 100.0f;
    const int iconSize = static_cast<int>(height * 0.55f);
    MakeIcon(scene, object, "Icon", Placement{glm::vec2(0.0f, 0.5f), glm::vec2(0.0f, 0.5f),
                                              glm::vec2(height * 0.55f, 0.0f), glm::vec2(height)},
             glyph, iconSize);
    MakeText(scene, object, "Label",
             Placement{glm::vec2(0.0f), glm::vec2(1.0f), glm::vec2(height * 0.45f, 0.0f),
                       glm::vec2(-height * 1.1f, 0.0f)},
             std::move(label), static_cast<int>(height * 0.36f), TextAnchor::MiddleCenter);
    object->AddComponent<DimWhenDisabled>();
    return button;
}

ModeToggle MakeModeToggle(Scene& scene, SceneObject* parent, std::string name, const Placement& placement,
                          ToggleGroup* group, const ModePicture& picture, std::string title,
                          std::string caption, std::string offGraphicName) {
    const glm::vec2 size = placement.size;
    Image* card = MakeImage(scene, parent, std::move(name), placement, kPanelColor);
    card->sprite = SharedPlate(size);
    SceneObject* object = card->GetSceneObject();
    auto* toggle = object->AddComponent<Toggle>();
    toggle->targetGraphic = card;

    Image* check = MakeImage(scene, object, "Checkmark", Span(glm::vec2(0.0f), glm::vec2(1.0f), -8.0f), kAccentColor);
    check->sprite = SharedPlate(size + 16.0f);
    check->raycastTarget = false;
    // The accent frame sits behind the card's face: a second plate inset inside it.
    Image* face = MakeImage(scene, object, "Face", Span(glm::vec2(0.0f), glm::vec2(1.0f), 6.0f), kPanelColor);
    face->sprite = SharedPlate(size - 12.0f);
    face->raycastTarget = false;

    const Placement picturePlace = Span(glm::vec2(0.1f, 0.38f), glm::vec2(0.9f, 0.92f));
    if (picture.sprite) {
        Image* drawn = MakeImage(scene, object, "Picture", picturePlace, kAccentColor);
        drawn->sprite = picture.sprite;
        drawn->preserveAspect = true;
        drawn->raycastTarget = false;
    } else {
        MakeIcon(scene, object, "Picture", picturePlace, picture.glyph, 220, kAccentColor);
    }
    MakeText(scene, object, "Title", Span(glm::vec2(0.05f, 0.2f), glm::vec2(0.95f, 0.36f)), std::move(title), 44);
    MakeText(scene, object, "Caption", Span(glm::vec2(0.06f, 0.03f), glm::vec2(0.94f, 0.2f)), std::move(caption), 28,
             TextAnchor::MiddleCenter, kDimTextColor);

    Image* off = MakeImage(scene, object, std::move(offGraphicName), Fill(), kOffOverlayColor);
    off->sprite = SharedPlate(size);
    off->raycastTarget = false;

    toggle->graphic = check;
    toggle->SetGroup(group);
    return ModeToggle{toggle, off};
}

namespace {
// The dimmed full-screen layer and the dialog plate of an alert; the layer takes every press
// so that nothing under the alert reacts while it shows.
SceneObject* MakeDialog(Scene& scene, SceneObject* root, glm::vec2 size) {
    MakeImage(scene, root, "Shade", Fill(), glm::vec4(0.0f, 0.0f, 0.0f, 0.6f));
    Image* plate = MakeImage(scene, root, "Dialog", At(glm::vec2(0.5f), size), kPanelColor);
    plate->sprite = SharedPlate(size);
    return plate->GetSceneObject();
}

SceneObject* MakeAlertRoot(SceneObject* root) {
    root->AddComponent<RectTransform>()->StretchToParent();
    return root;
}
}  // namespace

namespace {
// The safe-area panel's size in canvas units (the canvas matches the shorter side to 1080).
glm::vec2 PanelSizeUnits() {
    const float shorter = static_cast<float>(std::max(1, std::min(Screen::Width(), Screen::Height())));
    const float scale = shorter / kDesignShortSide;
    const Rect safe = Screen::SafeArea();
    return glm::vec2(safe.width, safe.height) / scale;
}

// SafeAreaBounds moves Help up and Licenses down by half a design canvas on the screens where
// it re-anchors them; `final` is where a button should end up (anchored at the right edge's
// middle, as the move leaves it), `shift` the move it gets there.
Placement BeforeSafeAreaMove(Placement final, float shift) {
    if (SafeAreaBounds::MovesButtons(Screen::Width(), Screen::Height())) final.position.y -= shift;
    return final;
}
}  // namespace

ChoiceLayout LayoutChoiceScene() {
    constexpr glm::vec2 kInfoButtonSize(250.0f, 76.0f);
    constexpr float kInfoButtonGap = 16.0f;
    constexpr float kActionHeight = 110.0f;
    constexpr float kMoveUnits = kDesignShortSide * 0.5f;  // SafeAreaBounds' move

    const glm::vec2 panel = PanelSizeUnits();
    ChoiceLayout layout;
    layout.portrait = Screen::Height() > Screen::Width();
    layout.back = At({0.0f, 1.0f}, {260.0f, 96.0f}, {170.0f, -80.0f});
    layout.actionSize = glm::vec2(360.0f, kActionHeight);

    // Help and Licenses, centres from the right edge's middle.
    float helpX = 0.0f, infoY = 0.0f;
    if (layout.portrait) {
        // A column about the middle of the screen, from the top: title, subtitle, cards,
        // actions, and Help and Licenses centred under the actions.
        const glm::vec2 card(470.0f, 540.0f);
        layout.title = At({0.5f, 0.5f}, {1000.0f, 120.0f}, {0.0f, 500.0f});
        layout.subtitle = At({0.5f, 0.5f}, {1000.0f, 70.0f}, {0.0f, 395.0f});
        layout.offToggle = At({0.5f, 0.5f}, card, {-(card.x + 40.0f) * 0.5f, 45.0f});
        layout.onToggle = At({0.5f, 0.5f}, card, {(card.x + 40.0f) * 0.5f, 45.0f});
        layout.actions = At({0.5f, 0.5f}, {1000.0f, kActionHeight}, {0.0f, -350.0f});
        helpX = -panel.x * 0.5f - (kInfoButtonSize.x + kInfoButtonGap) * 0.5f;
        infoY = -500.0f;
        layout.dwell = At({0.5f, 0.5f}, {560.0f, 90.0f}, {0.0f, -640.0f});
    } else {
        // Help and Licenses 80 units above the bottom edge, 36 in from the right one.
        const glm::vec2 card(440.0f, 460.0f);
        layout.title = At({0.5f, 1.0f}, {900.0f, 120.0f}, {0.0f, -80.0f});
        layout.subtitle = At({0.5f, 1.0f}, {900.0f, 70.0f}, {0.0f, -175.0f});
        layout.offToggle = At({0.5f, 0.5f}, card, {-(card.x + 60.0f) * 0.5f, 25.0f});
        layout.onToggle = At({0.5f, 0.5f}, card, {(card.x + 60.0f) * 0.5f, 25.0f});
        layout.actions = At({0.5f, 0.0f}, {1000.0f, kActionHeight}, {0.0f, 220.0f});
        helpX = -36.0f - kInfoButtonSize.x * 1.5f - kInfoButtonGap;
        infoY = -panel.y * 0.5f + 80.0f;
        // Across from Help and Licenses, at their height.
        layout.dwell = At({0.0f, 0.0f}, {560.0f, 90.0f}, {36.0f + 280.0f, 80.0f});
    }
    layout.status = layout.dwell;
    const float licenseX = helpX + kInfoButtonSize.x + kInfoButtonGap;
    layout.help = BeforeSafeAreaMove(At({1.0f, 0.5f}, kInfoButtonSize, {helpX, infoY}), kMoveUnits);
    layout.license = BeforeSafeAreaMove(At({1.0f, 0.5f}, kInfoButtonSize, {licenseX, infoY}), -kMoveUnits);
    return layout;
}

SceneObject* MakeActionRow(Scene& scene, SceneObject* parent, std::string name, const Placement& placement) {
    SceneObject* row = MakeRect(scene, parent, std::move(name), placement);
    row->AddComponent<ActionRow>();
    return row;
}

NetworkAlert MakeNetworkAlert(Scene& scene, SceneObject* canvas) {
    SceneObject* alert = MakeAlertRoot(scene.CreateObject("NetworkAlert", canvas));
    SceneObject* dialog = MakeDialog(scene, alert, glm::vec2(860.0f, 460.0f));
    MakeIcon(scene, dialog, "Icon", At(glm::vec2(0.5f, 0.8f), glm::vec2(120.0f)), kIconWifiOff, 96, kAccentColor);
    MakeText(scene, dialog, "Message", Span(glm::vec2(0.06f, 0.36f), glm::vec2(0.94f, 0.66f)),
             "No internet connection.\nConnect and try again.", 36);
    // Closed with the same cross as the lists' alerts: "back" arrows lead to another screen.
    Button* close = MakeButton(scene, dialog, "NetworkAlertCloseButton", At(glm::vec2(0.5f, 0.16f), glm::vec2(320.0f, 96.0f)),
                               kIconClose, "Close", kAccentColor);
    alert->SetActive(false);
    return NetworkAlert{alert, close};
}

SceneObject* MakeGogglesCountAlertTemplate(Scene& scene) {
    SceneObject* root = MakeAlertRoot(scene.CreateTemplate("GogglesCountAlert"));
    SceneObject* dialog = MakeDialog(scene, root, glm::vec2(860.0f, 560.0f));
    Image* goggles = MakeImage(scene, dialog, "Icon", At(glm::vec2(0.5f, 0.82f), glm::vec2(200.0f, 125.0f)), kAccentColor);
    goggles->sprite = ViewerGogglesSprite();
    goggles->raycastTarget = false;
    MakeText(scene, dialog, "Message", Span(glm::vec2(0.06f, 0.56f), glm::vec2(0.94f, 0.7f)),
             "Put the phone into the viewer.", 38);
    // Directly under the root, so that "GogglesAlert/CountDown" names it.
    MakeText(scene, root, "CountDown", At(glm::vec2(0.5f), glm::vec2(600.0f, 240.0f), glm::vec2(0.0f, -120.0f)), "",
             170);
    return root;
}

SceneObject* MakeEndAlertTemplate(Scene& scene) {
    SceneObject* root = MakeAlertRoot(scene.CreateTemplate("EndAlert"));
    SceneObject* dialog = MakeDialog(scene, root, glm::vec2(860.0f, 420.0f));
    MakeIcon(scene, dialog, "Icon", At(glm::vec2(0.5f, 0.8f), glm::vec2(110.0f)), kIconExit, 90, kAccentColor);
    MakeText(scene, dialog, "Message", Span(glm::vec2(0.06f, 0.42f), glm::vec2(0.94f, 0.64f)), "Quit the app?", 44);
    // The buttons hang under the alert's root so that "EndAlert/OKButton" names them.
    MakeButton(scene, root, "OKButton", At(glm::vec2(0.5f), glm::vec2(300.0f, 96.0f), glm::vec2(170.0f, -120.0f)),
               kIconExit, "OK", kAccentColor);
    MakeButton(scene, root, "CancelButton",
               At(glm::vec2(0.5f), glm::vec2(300.0f, 96.0f), glm::vec2(-170.0f, -120.0f)), kIconBack, "Cancel",
               glm::vec4(0.30f, 0.34f, 0.44f, 1.0f));
    return root;
}

}  // namespace vr360::menuui
