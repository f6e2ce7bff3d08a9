/*
 * Creates the objects and components the player scenes share, and draws their icons and plates
 * into textures pixel by pixel. Icons are lists of signed distance functions that IconTexture
 * merges and turns into coverage. The camera has to be built first: the bar and the buttons read
 * its camera, timer and fade. The bar follows, as its plate is the parent of the buttons. The
 * sphere depends on the content selected in AppObject at the time of building. The icon texture
 * cache outlives a scene, while materials are new on each call.
 */
#include "scenes/PlayerSceneKit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "core/AppObject.h"
#include "engine/gaze/EyeRaycaster.h"
#include "engine/gaze/GazeTarget.h"
#include "engine/gaze/RadialTimer.h"
#include "engine/gaze/Reticle.h"
#include "engine/gaze/ScreenFade.h"
#include "engine/render/Camera.h"
#include "engine/render/Collider.h"
#include "engine/render/Mesh.h"
#include "engine/render/PixelImage.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/text/TextMesh.h"
#include "players/LinkedView.h"
#include "players/SphereLayout.h"
#include "vr/BarFitsView.h"
#include "vr/BottomControl.h"
#include "vr/DesktopViewControls.h"
#include "vr/VRButton.h"
#include "vr/ViewControls.h"
#include "vr/VrModeControllerCustom.h"

namespace vr360::playerkit {

namespace {

// The coordinates in IconShapes are written for this size. Changing it alone would move the icons
// off the plate's centre instead of scaling them.
constexpr int kIconPixels = 128;
const glm::vec4 kSphereGrey{0.35f, 0.35f, 0.38f, 1.0f};

// Signed distances in icon pixels (negative inside), so that coverage is an anti-aliased edge.
using Shape = std::function<float(glm::vec2)>;

// Distance to a line with round ends: p is projected onto a-b, and h is clamped so that points
// beyond an end measure to that end. For a = (40, 64), b = (90, 64), halfWidth 6 and p = (65, 74),
// h is 0.5 and the result is 10 - 6 = 4, outside. a and b must differ, or the division is by zero.
float Segment(glm::vec2 p, glm::vec2 a, glm::vec2 b, float halfWidth) {
    const glm::vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - halfWidth;
}

// Outside, the first term is the distance to the nearest edge or corner; inside it is 0 and the
// second term gives the negative depth. For centre (51, 64) and half (7, 24), the point (61, 64)
// gives 3 and the centre itself gives -7.
float Box(glm::vec2 p, glm::vec2 centre, glm::vec2 half) {
    const glm::vec2 d = glm::abs(p - centre) - half;
    return glm::length(glm::max(d, glm::vec2(0.0f))) + std::min(std::max(d.x, d.y), 0.0f);
}

// A triangle with corners in any winding.
float Triangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    // Segments of zero width give the unsigned distance to the outline; the side tests below
    // supply the sign.
    const float edges = std::min({Segment(p, a, b, 0.0f), Segment(p, b, c, 0.0f), Segment(p, c, a, 0.0f)});
    auto side = [](glm::vec2 q, glm::vec2 u, glm::vec2 v) { return (v.x - u.x) * (q.y - u.y) - (v.y - u.y) * (q.x - u.x); };
    const float s1 = side(p, a, b), s2 = side(p, b, c), s3 = side(p, c, a);
    // A point inside lies on the same side of the three edges, and which side depends on the
    // winding, so both are accepted. A zero, on an edge, counts as inside.
    const bool inside = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
    return inside ? -edges : edges;
}

// The arc is centred on the +x direction and reaches halfAngleRadians to either side. Beyond that
// angle the result is so large that no ink is drawn, so the ends are cut straight along a radius
// and not rounded. With radius 14 and halfWidth 4 the band runs from 10 to 18 pixels from the
// centre.
float Arc(glm::vec2 p, glm::vec2 centre, float radius, float halfWidth, float halfAngleRadians) {
    const glm::vec2 d = p - centre;
    if (std::abs(std::atan2(d.y, d.x)) > halfAngleRadians) return 1e6f;
    return std::abs(glm::length(d) - radius) - halfWidth;
}

// The icon's shapes on a 128-pixel square (y down, centre at 64, 64).
std::vector<Shape> IconShapes(Icon icon) {
    using glm::vec2;
    // The shapes of one icon may overlap, because IconTexture takes the smallest distance. A value
    // without a case falls through to the empty list and shows the bare plate.
    switch (icon) {
        case Icon::Play:
            return {[](vec2 p) { return Triangle(p, {50, 38}, {50, 90}, {92, 64}); }};
        case Icon::Pause:
            return {[](vec2 p) { return Box(p, {51, 64}, {7, 24}); }, [](vec2 p) { return Box(p, {77, 64}, {7, 24}); }};
        case Icon::Back:
            return {[](vec2 p) { return Segment(p, {40, 64}, {90, 64}, 6); },
                    [](vec2 p) { return Segment(p, {40, 64}, {62, 42}, 6); },
                    [](vec2 p) { return Segment(p, {40, 64}, {62, 86}, 6); }};
        case Icon::Close:
            return {[](vec2 p) { return Segment(p, {44, 44}, {84, 84}, 6); },
                    [](vec2 p) { return Segment(p, {84, 44}, {44, 84}, 6); }};
        case Icon::Before:
            return {[](vec2 p) { return Segment(p, {72, 40}, {50, 64}, 7); },
                    [](vec2 p) { return Segment(p, {50, 64}, {72, 88}, 7); }};
        case Icon::After:
            return {[](vec2 p) { return Segment(p, {56, 40}, {78, 64}, 7); },
                    [](vec2 p) { return Segment(p, {78, 64}, {56, 88}, 7); }};
        case Icon::SkipBack:
            // Two chevrons: a skip, where one chevron is a step to another photo.
            return {[](vec2 p) { return Segment(p, {62, 42}, {42, 64}, 6); },
                    [](vec2 p) { return Segment(p, {42, 64}, {62, 86}, 6); },
                    [](vec2 p) { return Segment(p, {84, 42}, {64, 64}, 6); },
                    [](vec2 p) { return Segment(p, {64, 64}, {84, 86}, 6); }};
        case Icon::SkipAhead:
            return {[](vec2 p) { return Segment(p, {44, 42}, {64, 64}, 6); },
                    [](vec2 p) { return Segment(p, {64, 64}, {44, 86}, 6); },
                    [](vec2 p) { return Segment(p, {66, 42}, {86, 64}, 6); },
                    [](vec2 p) { return Segment(p, {86, 64}, {66, 86}, 6); }};
        case Icon::SoundOn:
            return {[](vec2 p) { return Box(p, {44, 64}, {8, 11}); },
                    [](vec2 p) { return Triangle(p, {40, 64}, {66, 40}, {66, 88}); },
                    [](vec2 p) { return Arc(p, {66, 64}, 14, 4, 0.9f); },
                    [](vec2 p) { return Arc(p, {66, 64}, 26, 4, 0.9f); }};
        // With no waves on its right, the speaker stands 6 pixels further right than in SoundOn.
        case Icon::SoundOff:
            // The speaker struck through: the sound button shows off exactly when no music sounds.
            return {[](vec2 p) { return Box(p, {50, 64}, {8, 11}); },
                    [](vec2 p) { return Triangle(p, {46, 64}, {72, 40}, {72, 88}); },
                    [](vec2 p) { return Segment(p, {36, 36}, {92, 92}, 5); }};
    }
    return {};
}

TexturePtr IconTexture(Icon icon, glm::vec4 plateColor) {
    const std::vector<Shape> shapes = IconShapes(icon);
    PixelImage image;
    image.width = kIconPixels;
    image.height = kIconPixels;
    image.rgba.resize(static_cast<std::size_t>(kIconPixels) * kIconPixels * 4);
    const glm::vec2 centre(kIconPixels * 0.5f);
    // 62 pixels, which leaves room for the soft edge to reach zero inside the image.
    const float radius = kIconPixels * 0.5f - 2.0f;
    for (int y = 0; y < kIconPixels; ++y) {
        for (int x = 0; x < kIconPixels; ++x) {
            // Sampled at pixel centres, so the image is symmetric about (64, 64).
            const glm::vec2 p(x + 0.5f, y + 0.5f);
            // Coverage falls from 1 to 0 across one pixel at the rim: a point 61.5 from the centre
            // gives 1, one at 62 gives 0.5 and one at 62.5 gives 0.
            const float plate = std::clamp(radius - glm::length(p - centre) + 0.5f, 0.0f, 1.0f);
            // The large start value means no ink when the shape list is empty. The minimum is the
            // union of the shapes.
            float distance = 1e6f;
            for (const Shape& shape : shapes) distance = std::min(distance, shape(p));
            // Multiplying by the plate's coverage keeps the icon from showing beyond the round
            // plate.
            const float ink = std::clamp(0.5f - distance, 0.0f, 1.0f) * plate;
            // White icon over the plate colour; the plate's own alpha outside the icon.
            const glm::vec3 rgb = glm::vec3(plateColor) * (1.0f - ink) + glm::vec3(1.0f) * ink;
            // Ink is opaque even on a translucent plate: with plateColor.a = 0.78, alpha is 0.78
            // beside the icon and 1 on it. Outside the circle alpha is 0 but the colour stays the
            // plate's, so filtering at the rim brings in no dark fringe.
            const float alpha = plate * (plateColor.a * (1.0f - ink) + ink);
            std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(y) * kIconPixels + x) * 4];
            // The colour parts must lie in 0 to 1; a larger value would wrap around in the cast to
            // a byte.
            for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(std::lround(rgb[c] * 255.0f));
            out[3] = static_cast<std::uint8_t>(std::lround(alpha * 255.0f));
        }
    }
    TexturePtr texture = Texture::FromImage(std::move(image));
    // Without clamping, filtering at a border would blend in pixels from the opposite side.
    texture->SetWrap(TextureWrap::Clamp);
    return texture;
}

// A plate with rounded corners, white (tinted by the material's colour).
TexturePtr RoundedPlateTexture(float aspect) {
    // The height is fixed and the width follows the aspect, so the corners stay round on the quad.
    // A bar of 0.53 x 0.105 gives 64 * 5.05, or 323 pixels. An aspect below 1 is held at a square
    // image, so a plate taller than wide would show stretched corners.
    const int height = 64;
    const int width = std::max(height, static_cast<int>(std::lround(height * aspect)));
    const float radius = height * 0.3f;
    PixelImage image;
    image.width = width;
    image.height = height;
    // White and opaque throughout; the loop rewrites just the alpha byte.
    image.rgba.assign(static_cast<std::size_t>(width) * height * 4, 255);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // (cx, cy) is the nearest point of the rectangle inset by the radius, so d grows only
            // towards the outside. In the middle of the top row d is 19.2 - 0.5 = 18.7 and alpha
            // is full; at the corner pixel d is about 26.4 and alpha is 0.
            const float cx = std::clamp(x + 0.5f, radius, width - radius);
            const float cy = std::clamp(y + 0.5f, radius, height - radius);
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            image.rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3] =
                static_cast<std::uint8_t>(std::lround(std::clamp(radius - d + 0.5f, 0.0f, 1.0f) * 255.0f));
        }
    }
    TexturePtr texture = Texture::FromImage(std::move(image));
    texture->SetWrap(TextureWrap::Clamp);
    return texture;
}

// Outside the head-mounted mode the bar's plate stands where BottomControl puts it in that mode,
// tilted towards the viewer. Decided when the scene wakes, once the app's mode flags are
// restored (the first scene of a run restores them while it wakes).
class HandHeldBarTilt : public Component {
    VR360_CLONEABLE(HandHeldBarTilt)
public:
    void Awake() override {
        // The turn is added to the plate's current rotation, so MakeBottomBar must leave the plate
        // upright.
        if (!AppObject::isVRMode()) GetTransform().Rotate(glm::vec3(kBarTiltDegrees, 0.0f, 0.0f), Space::Self);
    }
};

}  // namespace

// The height must not be zero, as the aspect is a division by it. Each call draws a new texture,
// unlike the icons, which are cached.
MeshRenderer* AddPlate(SceneObject* object, float width, float height, glm::vec4 color) {
    auto material = Material::Create("Unlit/Transparent");
    material->SetMainTexture(RoundedPlateTexture(width / height));
    material->SetColor(color);
    return object->AddComponent<MeshRenderer>(Mesh::CreateQuad(width, height), material);
}

PlayerCamera MakePlayerCamera(Scene& scene) {
    PlayerCamera result;
    result.object = scene.CreateObject("Main Camera");
    result.object->SetTag("MainCamera");
    result.camera = result.object->AddComponent<Camera>();
    result.camera->backgroundColor = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    // An upright phone shows the photo at the scale it has held sideways, not zoomed in.
    result.camera->fieldOfViewOnShorterSide = true;
    result.raycaster = result.object->AddComponent<EyeRaycaster>();
    result.timer = result.object->AddComponent<RadialTimer>();
    result.fade = result.object->AddComponent<ScreenFade>();
    AddViewControls(*result.object);
    result.object->AddComponent<DesktopViewControls>();
    SceneObject* ui = scene.CreateObject("VRCameraUI", result.object);
    result.reticleObject = scene.CreateObject("GUIReticle", ui);
    result.reticle = result.reticleObject->AddComponent<Reticle>();
    auto* linked = result.object->AddComponent<LinkedView>();
    // A child of the camera, so the note keeps its place in the view as the head turns.
    linked->mNote = MakeText3D(scene, result.object, "LinkNote", glm::vec3(0.0f, -0.22f, 1.5f), "Link copied", 0.05f);
    return result;
}

PlayerSphere MakePlayerSphere(Scene& scene) {
    PlayerSphere result;
    result.object = scene.CreateObject("Sphere");
    result.object->GetTransform().SetLocalScale(glm::vec3(kSphereRadius));
    auto material = Material::Create("Unlit/Texture");
    // Until the photo or the first frame is in place, the sphere shows a plain grey texture.
    PixelImage grey;
    // Four pixels of four bytes make the 16 bytes below. The grey's own alpha is not read: the
    // loop writes 255.
    grey.width = 2;
    grey.height = 2;
    grey.rgba.resize(16);
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 3; ++c) grey.rgba[i * 4 + c] = static_cast<std::uint8_t>(std::lround(kSphereGrey[c] * 255.0f));
        grey.rgba[i * 4 + 3] = 255;
    }
    material->SetMainTexture(Texture::FromImage(std::move(grey)));
    result.renderer = result.object->AddComponent<MeshRenderer>(Mesh::CreateSphere(), material);
    // Each eye's half of a stereo picture, and a 180° picture on the front half: as the selected
    // content's record says.
    result.layout = LayoutOfContent(AppObject::selectedContentDto().get());
    // The layout is read once, while the scene is built, so the content has to be selected before
    // that. It is also returned for callers that need it.
    ApplySphereLayout(*result.renderer, result.layout);
    return result;
}

BottomBar MakeBottomBar(Scene& scene, const PlayerCamera& camera, int buttonCount) {
    BottomBar result;
    result.object = scene.CreateObject("BottomControl");
    result.background = scene.CreateObject("BottomControlBG", result.object);
    Transform& plate = result.background->GetTransform();
    plate.SetPosition(kBarPosition);
    // In the head-mounted mode BottomControl moves the plate there and tilts it itself, from
    // an upright start; elsewhere the scene gives it the same place and tilt.
    result.background->AddComponent<HandHeldBarTilt>();
    // A count of zero or less still gets a plate one slot wide, so the width stays positive.
    const int slots = std::max(1, buttonCount);
    // Five slots give 0.53. The outermost button then ends at 0.2 + 0.0375 = 0.2375 from the
    // middle and the plate at 0.265, which leaves a margin of 0.0275 on each side.
    const float width = slots * kBarButtonSpacing + 0.03f;
    AddPlate(result.background, width, kBarButtonSize + 0.03f, kPlateColor);
    auto* fit = result.background->AddComponent<BarFitsView>();
    fit->camera = camera.camera;
    // Half the width of the widest bar and not of this one: a bar with one button is also fitted
    // with 0.265, the same as one with five.
    fit->halfWidth = (static_cast<float>(std::max(slots, kWidestBarSlots)) * kBarButtonSpacing + 0.03f) * 0.5f;
    result.control = result.object->AddComponent<BottomControl>();
    result.control->mCameraObject = camera.object;
    return result;
}

MaterialPtr MakeIconMaterial(Icon icon, glm::vec4 plateColor) {
    // One texture per icon and colour: the materials of a scene share them.
    static std::map<std::pair<int, std::vector<int>>, TexturePtr> cache;
    // The parts are cut to whole numbers, 0.16 becoming 40, so colours that differ by less than
    // such a step can share the texture drawn first.
    const std::vector<int> key{static_cast<int>(plateColor.r * 255), static_cast<int>(plateColor.g * 255),
                               static_cast<int>(plateColor.b * 255), static_cast<int>(plateColor.a * 255)};
    // The lookup inserts an empty entry for a new key. The reference points into the map, so the
    // assignment below fills the cache itself.
    TexturePtr& texture = cache[{static_cast<int>(icon), key}];
    if (!texture) texture = IconTexture(icon, plateColor);
    auto material = Material::Create("Unlit/Transparent");
    material->SetMainTexture(texture);
    // White, because the plate colour is already drawn into the texture; a tint here would colour
    // the icon as well.
    material->SetColor(glm::vec4(1.0f));
    return material;
}

VRButton* MakeButton(Scene& scene, SceneObject* parent, const PlayerCamera& camera, std::string name,
                     glm::vec3 localPosition, float size, MaterialPtr look) {
    SceneObject* object = scene.CreateObject(std::move(name), parent);
    object->GetTransform().SetLocalPosition(localPosition);
    auto* renderer = object->AddComponent<MeshRenderer>(Mesh::CreateQuad(size, size), std::move(look));
    renderer->sortingOrder = 1;  // over the bar's plate
    auto* collider = object->AddComponent<BoxCollider>();
    collider->size = glm::vec3(size, size, 0.01f);
    auto* target = object->AddComponent<GazeTarget>();
    // Wired before the button becomes active, so it subscribes to the gaze kit's events.
    const bool wasActive = object->IsActiveSelf();
    // Adding VRButton to an active object would let it start before the three fields are set, and
    // it could not subscribe to its gaze target. The earlier state is put back afterwards, so an
    // object that was inactive stays so.
    object->SetActive(false);
    auto* button = object->AddComponent<VRButton>();
    button->m_RadialTimer = camera.timer;
    button->m_CameraFade = camera.fade;
    button->m_InteractiveItem = target;
    object->SetActive(wasActive);
    return button;
}

VRButton* MakeBarButton(Scene& scene, const BottomBar& bar, const PlayerCamera& camera, std::string name, int slot,
                        int slotCount, MaterialPtr look) {
    // Centres the row on the plate: with five slots, slot 0 is at (0 - 2) * 0.1 = -0.2, slot 2 at
    // 0 and slot 4 at 0.2. slotCount has to match the count the bar was made with, or the row
    // won't fit its plate; nothing checks this.
    const float x = (slot - (slotCount - 1) * 0.5f) * kBarButtonSpacing;
    // A little in front of the plate (towards the viewer, -z of the plate).
    return MakeButton(scene, bar.background, camera, std::move(name), glm::vec3(x, 0.0f, -0.002f), kBarButtonSize,
                      std::move(look));
}

SceneObject* MakeText3D(Scene& scene, SceneObject* parent, std::string name, glm::vec3 localPosition,
                        const std::string& text, float height, glm::vec4 color) {
    constexpr int kFontSize = 64;
    SceneObject* object = scene.CreateObject(std::move(name), parent);
    object->GetTransform().SetLocalPosition(localPosition);
    auto* mesh = object->AddComponent<TextMesh>();
    mesh->SetFontSize(kFontSize);
    // Divides the wanted line height by the height of a line at character size 1, taken as 1.2
    // times the font size. kFontSize is in the divisor, so changing it carries over to the
    // character size.
    mesh->SetCharacterSize(height / (kFontSize * TextMesh::kUnitsPerPixel * 1.2f));
    mesh->SetAnchor(TextAnchor::MiddleCenter);
    mesh->SetAlignment(TextAlignment::Center);
    mesh->SetColor(color);
    mesh->SetText(text);
    // Above the buttons, which use 1, so a label on a button isn't hidden by it.
    mesh->sortingOrder = 2;
    return object;
}

SceneObject* MakeAlertHolder(Scene& scene) { return scene.CreateObject("AlertObject"); }

SceneObject* MakeAlertTemplate(Scene& scene, std::string name, const std::string& message, float width,
                               float height) {
    SceneObject* alert = scene.CreateTemplate(std::move(name));
    alert->GetTransform().SetLocalPosition(glm::vec3(0.0f, 0.0f, 2.0f));
    SceneObject* plate = scene.CreateObject("AlertPlate", alert);
    AddPlate(plate, width, height, glm::vec4(0.10f, 0.12f, 0.18f, 0.92f));
    // Raised above the middle to leave the lower part of the plate for buttons, and slightly
    // nearer the viewer than the plate. MakeLoadingAlertTemplate looks this child up by the name
    // "Message", so the two must change together.
    MakeText3D(scene, alert, "Message", glm::vec3(0.0f, height * 0.18f, -0.005f), message, 0.09f);
    return alert;
}

SceneObject* MakeLoadingAlertTemplate(Scene& scene) {
    SceneObject* alert = MakeAlertTemplate(scene, "LoadingAlert", "Loading\u2026", 0.9f, 0.36f);
    // The message alone, centred on the plate.
    if (SceneObject* message = alert->FindChild("Message")) {
        // From 0.36 * 0.18 = 0.065 above the centre down to 0. The z offset is kept, as the text
        // would otherwise lie in the plane of the plate.
        message->GetTransform().SetLocalPosition(glm::vec3(0.0f, 0.0f, -0.005f));
    }
    return alert;
}

VrModeControllerCustom* MakeController(Scene& scene) {
    return scene.CreateObject("Controller")->AddComponent<VrModeControllerCustom>();
}

}  // namespace vr360::playerkit
