/*
 * Draws the canvases of a scene and routes pointer presses to their controls. Both halves walk the
 * same list, CanvasesInOrder and then CollectGraphics, so what is drawn last is also what is hit
 * first. For drawing, BuildCanvases turns each graphic into triangles in a UiBatch and DrawBatch
 * sends that batch to the GPU; building has to come first. For input, ProcessPointer passes
 * presses and releases to Press and Release, which find the control through SelectableAt and
 * remember it per pointer in the engine's PressedControls.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <epoxy/gl.h>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/GpuContext.h"
#include "engine/render/Shader.h"
#include "engine/render/PixelImage.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiBatch.h"
#include "engine/text/Font.h"
#include "engine/text/Utf8.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace vr360::UiSystem {
namespace {

// The sort is stable, so canvases with equal sortingOrder keep the order in which the scene lists
// them.
std::vector<Canvas*> CanvasesInOrder(Scene& scene) {
    std::vector<Canvas*> canvases;
    for (Canvas* c : scene.FindComponents<Canvas>()) {
        if (c->IsActiveAndEnabled()) canvases.push_back(c);
    }
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return canvases;
}

// Graphics of a canvas in drawing order; nested canvases are drawn on their own.
void CollectGraphics(SceneObject& object, bool isRoot, std::vector<Graphic*>& out) {
    // An inactive object hides its whole subtree, while a disabled graphic further down is left
    // out alone and its children still count.
    if (!object.IsActiveInHierarchy() || object.IsDestroyed()) return;
    // The root has a Canvas itself, so without isRoot nothing would be collected. A nested canvas
    // has its own turn in CanvasesInOrder and would otherwise be drawn twice.
    if (!isRoot && object.GetComponent<Canvas>()) return;
    for (Graphic* g : object.GetComponents<Graphic>()) {
        if (g->IsEnabled()) out.push_back(g);
    }
    for (std::size_t i = 0; i < object.GetChildCount(); ++i) CollectGraphics(*object.GetChild(i), false, out);
}

// Canvas units to pixels: with offset (100, 50), scale 2 and a rect at (10, 20) of 30 x 40, the
// result is at (120, 90) and 60 x 80 big.
std::optional<Rect> ScreenRectOf(const SceneObject& object) {
    std::optional<Frame> frame = FrameOf(object);
    if (!frame) return std::nullopt;
    const glm::vec2 lo = frame->offset + frame->scale * glm::vec2(frame->rect.x, frame->rect.y);
    const glm::vec2 size = frame->scale * glm::vec2(frame->rect.width, frame->rect.height);
    return Rect{lo.x, lo.y, size.x, size.y};
}

// The topmost raycast target under the pixel.
Graphic* GraphicAt(Scene& scene, glm::vec2 p) {
    // The walk is in drawing order and does not stop at a hit, so the last match is the one on
    // top. Colour is not looked at: a fully transparent graphic still takes the press.
    Graphic* top = nullptr;
    for (Canvas* canvas : CanvasesInOrder(scene)) {
        std::vector<Graphic*> graphics;
        CollectGraphics(*canvas->GetSceneObject(), true, graphics);
        for (Graphic* g : graphics) {
            if (!g->raycastTarget) continue;
            std::optional<Rect> r = ScreenRectOf(*g->GetSceneObject());
            if (r && r->Contains(p.x, p.y)) top = g;
        }
    }
    return top;
}

// The mouse's key in the map below, which it shares with the finger ids; it must differ from all
// of them.
constexpr int kMousePointer = -1000;

// The control each pointer went down on, until it comes up; an engine's own.
struct PressedControls {
    // Ids rather than pointers, because a control may be destroyed while it is held down.
    std::map<int, ObjectId> byPointer;
};

std::map<int, ObjectId>& Pressed() { return Engine::Current().Owned<PressedControls>().byPointer; }

void Press(Scene& scene, int pointer, glm::vec2 p) {
    Selectable* s = SelectableAt(scene, p);
    // A press that meets no usable control also drops the pointer's old entry, so the coming
    // release cannot click an earlier control.
    if (!s || !s->IsPressable()) {
        Pressed().erase(pointer);
        return;
    }
    Pressed()[pointer] = s->GetId();
    s->SetPressed(true);
}

void Release(Scene& scene, int pointer, glm::vec2 p, bool click) {
    std::map<int, ObjectId>& pressed = Pressed();
    auto it = pressed.find(pointer);
    if (it == pressed.end()) return;
    auto* s = dynamic_cast<Selectable*>(ObjectDB::Lookup(it->second));
    // The entry goes before any listener runs, so a listener that leads back here finds the
    // pointer already released.
    pressed.erase(it);
    // The control was destroyed between press and release.
    if (!s) return;
    // The control is not used after OnPointerClick, whose listeners may destroy it. A cancelled
    // touch gets this far but never clicks.
    s->SetPressed(false);
    // A click is a press and a release over the same control.
    if (click && SelectableAt(scene, p) == s) s->OnPointerClick();
}

// Drawing: each graphic's triangles are made here, coloured, and go into the frame's batch.
struct UiDraw {
    // Shared by all graphics of a build; whoever adds triangles must call Flush before the next
    // graphic starts, or they would take on its colour and texture.
    Mesh mesh;  // the graphic being made (its indices start at 0)
    UiBatch* batch = nullptr;
    void Quad(const glm::vec2& lo, const glm::vec2& hi, const glm::vec2& uvLo, const glm::vec2& uvHi) {
        // uvLo is the top-left of the picture (v = 0 at the top).
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        // Order of the corners: top left, top right, bottom left, bottom right. Screen y grows
        // upwards and v downwards, so the upper edge (hi.y) gets uvLo.y.
        mesh.vertices.push_back({{lo.x, hi.y, 0}, {uvLo.x, uvLo.y}, glm::vec4(1)});
        mesh.vertices.push_back({{hi.x, hi.y, 0}, {uvHi.x, uvLo.y}, glm::vec4(1)});
        mesh.vertices.push_back({{lo.x, lo.y, 0}, {uvLo.x, uvHi.y}, glm::vec4(1)});
        mesh.vertices.push_back({{hi.x, lo.y, 0}, {uvHi.x, uvHi.y}, glm::vec4(1)});
        // Offsetting by base lets several quads share one mesh: the second quad's indices start at
        // 4.
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base + 1, base + 3, base + 2});
    }
    void Flush(const glm::vec4& color, const TexturePtr& texture, bool opaque = false) {
        // A graphic that is fully transparent changes no pixel.
        if (color.a > 0.0f && !mesh.indices.empty()) {
            for (Vertex& v : mesh.vertices) v.color = color;
            batch->Add(mesh.vertices, mesh.indices, texture, opaque);
        }
        // Cleared even when nothing was added, so a transparent graphic leaves no triangles for
        // the next one.
        mesh.vertices.clear();
        mesh.indices.clear();
    }
};

glm::vec4 TintOf(const Graphic& g) {
    for (Selectable* s : g.GetSceneObject()->GetComponents<Selectable>()) {
        Graphic* target = s->targetGraphic.Get();
        // With no target set, the selectable tints whichever graphic shares its object.
        if (target && target != &g) continue;
        // Disabled wins over pressed. A selectable in neither state lets the loop go on to the
        // next one on the object.
        if (!s->IsInteractable()) return s->disabledColor;
        if (s->IsPressed()) return s->pressedColor;
    }
    return glm::vec4(1.0f);
}

// The rectangle is passed by value because preserveAspect shrinks it. It must not be empty, since
// its width is divided by its height; BuildOnce skips empty ones.
void DrawImage(UiDraw& draw, const Image& image, Rect r) {
    glm::vec2 uvLo(0.0f), uvHi(1.0f);
    TexturePtr texture;
    if (image.sprite) {
        texture = image.sprite->texture;
        const Rect& uv = image.sprite->uvRect;
        uvLo = {uv.x, uv.y};
        uvHi = {uv.x + uv.width, uv.y + uv.height};
        if (image.preserveAspect && texture) {
            // Aspect of the part of the texture that is shown. For an aspect of 2, a 300 x 100
            // rectangle is too wide and becomes 200 x 100, moved right by 50; a 100 x 100 one
            // becomes 100 x 50, moved up by 25.
            const float aspect = (texture->Width() * uv.width) / std::max(1e-6f, texture->Height() * uv.height);
            if (r.width / r.height > aspect) {
                const float w = r.height * aspect;
                r.x += (r.width - w) * 0.5f;
                r.width = w;
            } else {
                const float h = r.width / aspect;
                r.y += (r.height - h) * 0.5f;
                r.height = h;
            }
        }
    }
    const glm::vec2 lo(r.x, r.y), hi(r.x + r.width, r.y + r.height);
    const float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
    const glm::vec4 color = image.color * image.tint * TintOf(image);
    // A Filled image that is completely full takes the plain path, and so can use the opaque
    // shortcut too.
    if (image.type == ImageType::Simple || fill >= 1.0f) {
        const Rect& o = image.sprite ? image.sprite->opaqueUv : Rect{};
        // The shortcut needs full alpha, as its middle is not blended, and the whole texture, as
        // the strips below use picture fractions from 0 to 1 directly as uv.
        if (texture && o.width > 0.0f && o.height > 0.0f && color.a >= 1.0f && uvLo == glm::vec2(0.0f) &&
            uvHi == glm::vec2(1.0f)) {
            // The opaque middle as a plain rectangle without blending, the rim around it as
            // before: four strips of the picture, which together cover the image once.
            const glm::vec2 size = hi - lo;
            // The v axis is flipped here: in a 100 x 100 image at the origin, opaqueUv {0.1, 0.2,
            // 0.8, 0.5} gives inLo (10, 30) and inHi (90, 80).
            const glm::vec2 inLo(lo.x + o.x * size.x, hi.y - (o.y + o.height) * size.y);
            const glm::vec2 inHi(lo.x + (o.x + o.width) * size.x, hi.y - o.y * size.y);
            const glm::vec2 uvInLo(o.x, o.y), uvInHi(o.x + o.width, o.y + o.height);  // top left, bottom right
            // The corners belong to the top and bottom strips; left and right span only the height
            // between them. An overlap would blend twice and show in a translucent rim.
            draw.Quad({lo.x, inHi.y}, hi, {0.0f, 0.0f}, {1.0f, uvInLo.y});                       // top
            draw.Quad(lo, {hi.x, inLo.y}, {0.0f, uvInHi.y}, {1.0f, 1.0f});                       // bottom
            draw.Quad({lo.x, inLo.y}, {inLo.x, inHi.y}, {0.0f, uvInLo.y}, {uvInLo.x, uvInHi.y}); // left
            draw.Quad({inHi.x, inLo.y}, {hi.x, inHi.y}, {uvInHi.x, uvInLo.y}, {1.0f, uvInHi.y}); // right
            // The rim is flushed on its own because a Flush has one texture and one opaque flag
            // for all its triangles.
            draw.Flush(color, texture);
            draw.Quad(inLo, inHi, uvInLo, uvInHi);
            // The texels here are all white, so the white texture gives the same colour.
            draw.Flush(color, Texture::White(), true);
            return;
        }
        draw.Quad(lo, hi, uvLo, uvHi);
    } else if (fill <= 0.0f) {
        return;
    } else if (image.fillMethod == FillMethod::Horizontal) {
        // The uv is cut by the same share as the rectangle, so the picture is uncovered and not
        // squeezed.
        draw.Quad(lo, {lo.x + r.width * fill, hi.y}, uvLo, {uvLo.x + (uvHi.x - uvLo.x) * fill, uvHi.y});
    } else if (image.fillMethod == FillMethod::Vertical) {
        // The filled part is the bottom of the picture: with fill 0.25 and the full texture, v
        // runs from 0.75 to 1.
        draw.Quad(lo, {hi.x, lo.y + r.height * fill}, {uvLo.x, uvHi.y - (uvHi.y - uvLo.y) * fill}, uvHi);
    } else {
        // Radial: a fan from the centre, clockwise from the top, through the rectangle's edge.
        const glm::vec2 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
        const float end = glm::two_pi<float>() * fill;
        std::vector<float> angles;
        // 65 directions from the top to the end angle, hence 64 slices at any fill.
        for (int i = 0; i <= 64; ++i) angles.push_back(end * static_cast<float>(i) / 64.0f);
        // Angle from straight up to the top right corner, 45 degrees in a square; the other three
        // follow by symmetry. Without a vertex at each corner passed, a slice would cut the corner
        // off.
        const float corner = std::atan2(half.x, half.y);
        for (float a : {corner, glm::pi<float>() - corner, glm::pi<float>() + corner, glm::two_pi<float>() - corner}) {
            if (a < end) angles.push_back(a);
        }
        // The corners were appended at the end, and the fan needs its rim in angular order. A
        // corner that equals a step only adds a triangle without area.
        std::sort(angles.begin(), angles.end());
        const auto toUv = [&](glm::vec2 p) {
            const glm::vec2 t = (p - lo) / glm::max(hi - lo, glm::vec2(1e-6f));
            return glm::vec2(uvLo.x + (uvHi.x - uvLo.x) * t.x, uvHi.y - (uvHi.y - uvLo.y) * t.y);
        };
        const auto base = static_cast<std::uint32_t>(draw.mesh.vertices.size());
        draw.mesh.vertices.push_back({{centre, 0}, toUv(centre), glm::vec4(1)});
        for (float a : angles) {
            const glm::vec2 d(std::sin(a), std::cos(a));
            // Distance along d to the nearer of the side edge and the top or bottom edge. Straight
            // up, d.x is 0, so the side counts as out of reach and t is half.y.
            const float t = std::min(std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e9f,
                                     std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e9f);
            const glm::vec2 p = centre + d * t;
            draw.mesh.vertices.push_back({{p, 0}, toUv(p), glm::vec4(1)});
        }
        // Rim vertices follow the centre as base + 1 to base + angles.size(), so the last triangle
        // ends exactly on the last one.
        for (std::uint32_t i = 1; i < angles.size(); ++i) draw.mesh.indices.insert(draw.mesh.indices.end(), {base, base + i, base + i + 1});
    }
    draw.Flush(color, texture);
}

void DrawText(UiDraw& draw, const Text& text, const Rect& r, float scale) {
    if (text.text.empty()) return;
    FontPtr font = text.font ? text.font : Font::Default();
    // A fontSize of 14 at scale 1.5 is set at 21 pixels, and a size that rounds to 0 becomes 1.
    // The layout's measures are thus already screen pixels, like r.
    TextStyle style;
    // Rasterised at the size it shows on the screen, so canvas scaling stays sharp.
    style.fontSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(text.fontSize) * scale)));
    style.fontStyle = text.fontStyle;
    style.lineSpacing = text.lineSpacing;
    style.alignment = AlignmentOf(text.alignment);
    const TextLayout layout = LayoutText(*font, Utf8::Decode(text.text), style);
    // Relies on TextAnchor being numbered row by row from the upper left, three to a row: value 5
    // is column 2, row 1.
    const int column = static_cast<int>(text.alignment) % 3, row = static_cast<int>(text.alignment) / 3;
    // The column takes none, half or all of the spare width: 80 pixels of text in 200 start at 0,
    // 60 or 120. Text wider than the rectangle makes this negative and sticks out.
    const float x = r.x + (r.width - layout.width) * 0.5f * static_cast<float>(column);
    const float top = row == 0 ? r.y + r.height : row == 1 ? r.y + (r.height + layout.height) * 0.5f : r.y + layout.height;
    // Whole pixels keep the glyphs' texels aligned with the screen's.
    AppendTextQuads(layout, style, {std::round(x), std::round(top)}, 1.0f, glm::vec4(1.0f), draw.mesh.vertices, draw.mesh.indices);
    draw.Flush(text.color * text.tint, font->Atlas());
}

}  // namespace

Selectable* SelectableAt(Scene& scene, glm::vec2 p) {
    // Only the topmost graphic is asked: if no control is found from it upwards, it blocks the
    // controls it covers.
    Graphic* g = GraphicAt(scene, p);
    for (SceneObject* o = g ? g->GetSceneObject() : nullptr; o; o = o->GetParent()) {
        for (Selectable* s : o->GetComponents<Selectable>()) {
            // A control that is enabled but not interactable is returned as well, so it stops the
            // press from reaching a control above it in the tree; Press then turns it down.
            if (s->IsEnabled()) return s;
        }
        // The canvas's own object is still searched; controls outside the canvas are not.
        if (o->GetComponent<Canvas>()) break;
    }
    return nullptr;
}

// True over any raycast target, control or not, such as a plain background image.
bool IsPointerOverUi(Scene& scene, glm::vec2 p) { return GraphicAt(scene, p) != nullptr; }

void ProcessPointer(Scene& scene, const Input& input) {
    for (const Touch& t : input.Touches()) {
        switch (t.phase) {
            case TouchPhase::Began: Press(scene, t.fingerId, t.position); break;
            case TouchPhase::Ended: Release(scene, t.fingerId, t.position, true); break;
            case TouchPhase::Canceled: Release(scene, t.fingerId, t.position, false); break;
            default: break;
        }
    }
    // The desktop window reports the left button as a touch too; the mouse alone counts only
    // when no touch is under way.
    if (input.TouchCount() == 0) {
        // Down is handled before up, so a press and release within one frame still make a click.
        if (input.GetMouseButtonDown(MouseButton::Left)) Press(scene, kMousePointer, input.MousePosition());
        if (input.GetMouseButtonUp(MouseButton::Left)) Release(scene, kMousePointer, input.MousePosition(), true);
    }
}

namespace {
void BuildOnce(Scene& scene, UiBatch& batch) {
    batch.Clear();
    UiDraw draw;
    draw.batch = &batch;
    const Rect screen{0.0f, 0.0f, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
    // Check marks of toggles that are off are not drawn.
    std::vector<ObjectId> hidden;
    for (Toggle* t : scene.FindComponents<Toggle>()) {
        if (!t->GetIsOn() && t->graphic) hidden.push_back(t->graphic.GetId());
    }
    for (Canvas* canvas : CanvasesInOrder(scene)) {
        std::vector<Graphic*> graphics;
        CollectGraphics(*canvas->GetSceneObject(), true, graphics);
        for (Graphic* g : graphics) {
            // Only the check mark itself is left out; graphics on objects below it are drawn.
            if (std::find(hidden.begin(), hidden.end(), g->GetId()) != hidden.end()) continue;
            std::optional<Frame> frame = FrameOf(*g->GetSceneObject());
            std::optional<Rect> r = ScreenRectOf(*g->GetSceneObject());
            // Without a frame the graphic has no place on the screen.
            if (!frame || !r) continue;
            if (auto* image = dynamic_cast<Image*>(g)) {
                // An image draws inside its rectangle: none that lies off the screen or is empty.
                if (r->width <= 0.0f || r->height <= 0.0f || r->x >= screen.width || r->y >= screen.height ||
                    r->x + r->width <= 0.0f || r->y + r->height <= 0.0f)
                    continue;
                DrawImage(draw, *image, *r);
            } else if (auto* text = dynamic_cast<Text*>(g)) {
                // Text is not skipped by its rectangle as images are, because it is not clipped
                // and may reach onto the screen from outside.
                DrawText(draw, *text, *r, frame->scale.y);
            }
        }
    }
}
}  // namespace

void BuildCanvases(Scene& scene, UiBatch& batch) {
    // A glyph atlas that filled up (and grew, or started again) moved the glyphs of the texts
    // built before it; built again, every text uses the new atlas. Growing stops at the largest
    // size, so a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        // Usually one round does. If the count goes from 5 to 6 during a build, the second round
        // starts at 6 and ends the loop once it stays there; after four rounds the last build is
        // kept.
        const std::uint64_t clears = Font::AtlasClears();
        BuildOnce(scene, batch);
        if (Font::AtlasClears() == clears) break;
    }
}

void DrawBatch(UiBatch& batch) {
    if (!GpuContext::IsAlive() || batch.Empty()) return;
    // Maps pixels with the origin at the bottom left to clip space, so the batch's vertices can be
    // screen positions.
    const glm::mat4 projection =
        glm::ortho(0.0f, static_cast<float>(Screen::Width()), 0.0f, static_cast<float>(Screen::Height()), -1.0f, 1.0f);
    // The order in the batch alone decides what is on top; all vertices have z = 0.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 0.5
    // = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    batch.Draw(projection);
    // Blending is switched off again, but depth test and culling stay off for whatever draws next.
    glDisable(GL_BLEND);
}

// Builds and draws in one call, for callers that do not keep a batch themselves.
void DrawCanvases(Scene& scene) {
    if (!GpuContext::IsAlive()) return;
    // The engine's: the batch keeps its buffers from frame to frame.
    UiBatch& batch = Engine::Current().Owned<UiBatch>();
    BuildCanvases(scene, batch);
    DrawBatch(batch);
}

}  // namespace vr360::UiSystem
