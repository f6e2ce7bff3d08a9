#include "vr/KeyboardFocus.h"

#include <algorithm>
#include <limits>
#include <optional>

#include <glm/common.hpp>
#include <glm/mat4x4.hpp>

#include "engine/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Ui.h"
#include "vr/VRButton.h"

namespace vr360 {

namespace {

// Amber stands apart from every plate and accent of the menus, lists and players (blues and
// greys) and from the photos' usual sky and ground.
const glm::vec4 kFocusColor{1.0f, 0.76f, 0.16f, 1.0f};
// The 2D frame in canvas units (the canvas is 1080 units on the screen's shorter side).
constexpr float kCanvasFrameThickness = 7.0f;
constexpr float kCanvasFrameGap = 5.0f;
// The 3D frame in fractions of the button's shorter side.
constexpr float kWorldFrameThickness = 0.09f;
constexpr float kWorldFrameGap = 0.06f;

bool IsAlertName(const std::string& name) { return name.ends_with("Alert"); }

bool IsFocusable(const SceneObject& object) {
    if (object.GetName() == KeyboardFocus::kFrameName) return false;
    if (const auto* button = object.GetComponent<VRButton>()) {
        if (button->IsEnabled() && (button->callbackOnSelectComplete || button->OnButtonSelected.HasHandlers()))
            return true;
    }
    if (const auto* selectable = object.GetComponent<Selectable>()) {
        const auto* rect = object.GetComponent<RectTransform>();
        return selectable->IsPressable() && rect && rect->GetCanvas();
    }
    return false;
}

// The nearest alert holding `object`, none when it is in none.
SceneObject* AlertOf(SceneObject* object) {
    for (SceneObject* o = object; o; o = o->GetParent()) {
        if (IsAlertName(o->GetName())) return o;
    }
    return nullptr;
}

SceneObject* AlertOf(const std::vector<SceneObject*>& order) {
    return order.empty() ? nullptr : AlertOf(order.front());
}

bool Holds(const std::vector<SceneObject*>& order, const SceneObject* object) {
    return object && std::find(order.begin(), order.end(), object) != order.end();
}

// A rectangle frame in the xy plane: the ring between the outer and the inner rectangle.
MeshPtr FrameMesh(glm::vec2 centre, glm::vec2 outerHalf, float thickness, float z) {
    auto mesh = std::make_shared<Mesh>();
    const glm::vec2 innerHalf = outerHalf - glm::vec2(thickness);
    const glm::vec2 corners[4] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};  // clockwise from top left
    for (const glm::vec2& c : corners) {
        mesh->vertices.push_back({glm::vec3(centre + c * outerHalf, z), {0, 0}, glm::vec4(1)});
        mesh->vertices.push_back({glm::vec3(centre + c * innerHalf, z), {0, 0}, glm::vec4(1)});
    }
    for (std::uint32_t side = 0; side < 4; ++side) {
        const std::uint32_t o0 = side * 2, i0 = o0 + 1, o1 = (side * 2 + 2) % 8, i1 = o1 + 1;
        // Clockwise as seen from -z, as the quads' triangles are.
        mesh->indices.insert(mesh->indices.end(), {o0, o1, i0, o1, i1, i0});
    }
    mesh->MarkChanged();
    return mesh;
}

void AddCanvasFrame(Scene& scene, SceneObject* target) {
    SceneObject* frame = scene.CreateObject(KeyboardFocus::kFrameName, target);
    auto* rect = frame->AddComponent<RectTransform>();
    rect->anchorMin = glm::vec2(0.0f);
    rect->anchorMax = glm::vec2(1.0f);
    rect->sizeDelta = glm::vec2(2.0f * (kCanvasFrameGap + kCanvasFrameThickness));
    struct Edge {
        glm::vec2 anchorMin, anchorMax, pivot, size;
    };
    const float t = kCanvasFrameThickness;
    const Edge edges[4] = {
        {{0, 1}, {1, 1}, {0.5f, 1}, {0, t}},  // top
        {{0, 0}, {1, 0}, {0.5f, 0}, {0, t}},  // bottom
        {{0, 0}, {0, 1}, {0, 0.5f}, {t, 0}},  // left
        {{1, 0}, {1, 1}, {1, 0.5f}, {t, 0}},  // right
    };
    for (const Edge& e : edges) {
        SceneObject* side = scene.CreateObject("Edge", frame);
        auto* sideRect = side->AddComponent<RectTransform>();
        sideRect->anchorMin = e.anchorMin;
        sideRect->anchorMax = e.anchorMax;
        sideRect->pivot = e.pivot;
        sideRect->sizeDelta = e.size;
        auto* image = side->AddComponent<Image>();
        image->color = kFocusColor;
        image->raycastTarget = false;
    }
}

// The button's face in the object's own units: its collider's (what a tap or gaze hits), else
// what it draws; none for an object with neither.
std::optional<Bounds> FaceOf(SceneObject& object) {
    if (const auto* box = object.GetComponent<BoxCollider>())
        return Bounds{box->center - box->size * 0.5f, box->center + box->size * 0.5f};
    if (auto* renderer = object.GetComponent<Renderer>(); renderer && renderer->GetDrawMesh())
        return renderer->GetDrawMesh()->GetBounds();
    return std::nullopt;
}

void AddWorldFrame(Scene& scene, SceneObject* target) {
    const std::optional<Bounds> found = FaceOf(*target);
    if (!found) return;
    const Bounds& face = *found;
    const glm::vec2 half(face.Size().x * 0.5f, face.Size().y * 0.5f);
    const float shorter = 2.0f * std::min(half.x, half.y);
    if (shorter <= 0.0f) return;
    const float thickness = kWorldFrameThickness * shorter;
    const glm::vec2 outerHalf = half + glm::vec2(kWorldFrameGap * shorter + thickness);
    // Just in front of the face (buttons face -z, towards the viewer).
    const float z = face.min.z - 0.02f * shorter;
    SceneObject* frame = scene.CreateObject(KeyboardFocus::kFrameName, target);
    auto material = Material::Create("Unlit/Color");
    material->SetColor(kFocusColor);
    auto* renderer = frame->AddComponent<MeshRenderer>(
        FrameMesh(glm::vec2(face.Center().x, face.Center().y), outerHalf, thickness, z), material);
    renderer->sortingOrder = 5;  // over the button and its labels
}

// Where the button shows on the screen (pixels from the bottom left); none for a 3D button
// that is not wholly in front of the main camera.
std::optional<Rect> ScreenRectOf(SceneObject& object) {
    if (const auto* rect = object.GetComponent<RectTransform>()) return rect->GetScreenRect();
    const Camera* camera = Camera::Main();
    const std::optional<Bounds> face = FaceOf(object);
    if (!camera || !face) return std::nullopt;
    const glm::mat4 toWorld = object.GetTransform().LocalToWorldMatrix();
    glm::vec2 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 local((corner & 1) ? face->max.x : face->min.x, (corner & 2) ? face->max.y : face->min.y,
                              (corner & 4) ? face->max.z : face->min.z);
        const glm::vec3 screen = camera->WorldToScreenPoint(glm::vec3(toWorld * glm::vec4(local, 1.0f)));
        if (screen.z <= 0.0f) return std::nullopt;
        low = glm::min(low, glm::vec2(screen));
        high = glm::max(high, glm::vec2(screen));
    }
    return Rect{low.x, low.y, high.x - low.x, high.y - low.y};
}

// Reading order: rows from the top of the screen down (a button whose middle is level with a
// row's first button joins that row), each row left to right; buttons not on the screen follow
// in tree order. Tree order alone put, for one, the gaze-time row at the foot of the viewer's
// page after the Help and Licence buttons beside it.
std::vector<SceneObject*> InReadingOrder(const std::vector<SceneObject*>& buttons) {
    struct Placed {
        SceneObject* object;
        Rect rect;
    };
    std::vector<Placed> placed;
    std::vector<SceneObject*> unplaced;
    for (SceneObject* object : buttons) {
        if (const std::optional<Rect> rect = ScreenRectOf(*object)) {
            placed.push_back({object, *rect});
        } else {
            unplaced.push_back(object);
        }
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.rect.y + a.rect.height > b.rect.y + b.rect.height;
    });
    std::vector<SceneObject*> order;
    for (std::size_t first = 0; first < placed.size();) {
        std::size_t end = first + 1;
        while (end < placed.size() && placed[end].rect.y + placed[end].rect.height * 0.5f >= placed[first].rect.y) ++end;
        std::stable_sort(placed.begin() + static_cast<std::ptrdiff_t>(first), placed.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const Placed& a, const Placed& b) { return a.rect.x < b.rect.x; });
        for (std::size_t i = first; i < end; ++i) order.push_back(placed[i].object);
        first = end;
    }
    order.insert(order.end(), unplaced.begin(), unplaced.end());
    return order;
}

}  // namespace

std::vector<SceneObject*> KeyboardFocus::FocusOrder(const Scene& scene) {
    std::vector<SceneObject*> all;
    scene.ForEachObject([&all](SceneObject& object) {
        if (object.IsActiveInHierarchy() && IsFocusable(object)) all.push_back(&object);
    });
    // The newest open alert with buttons keeps the round to itself.
    SceneObject* alert = nullptr;
    for (SceneObject* object : all) {
        if (SceneObject* holder = AlertOf(object)) alert = holder;
    }
    if (!alert) return InReadingOrder(all);
    std::vector<SceneObject*> inAlert;
    for (SceneObject* object : all) {
        if (AlertOf(object) == alert) inAlert.push_back(object);
    }
    return InReadingOrder(inAlert);
}

SceneObject* KeyboardFocus::Focused() const { return mShown ? mFocused.Get() : nullptr; }

void KeyboardFocus::Update() {
    const Input& input = Engine::Current().GetInput();
    bool pointerDown = input.GetMouseButtonDown(MouseButton::Left) || input.GetMouseButtonDown(MouseButton::Right);
    for (const Touch& touch : input.Touches()) pointerDown = pointerDown || touch.phase == TouchPhase::Began;
    if (pointerDown && mShown) {
        mShown = false;
        HideFrame();
    }
    const bool tab = input.GetKeyDown(Key::Tab);
    const bool enter = input.GetKeyDown(Key::Enter);
    if (!mShown && !tab && !enter) return;

    const std::vector<SceneObject*> order = FocusOrder(*GetScene());
    if (!mShown) {
        // The key that shows the focus only shows it, on the first button.
        mShown = true;
        mFocused = order.empty() ? nullptr : order.front();
        mAlert = AlertOf(order);
        mFocusedBeforeAlert.Reset();
    } else {
        const SceneObject* before = mFocused.Get();
        Follow(order);
        if (tab) {
            Move(order, input.GetKey(Key::Shift) ? -1 : 1);
        } else if (enter && mFocused.Get() == before) {
            // A focus that had to move this frame is seen first, not pressed unseen.
            mLastOrder.assign(order.begin(), order.end());
            Press();
            ShowFrame();
            return;
        }
    }
    mLastOrder.assign(order.begin(), order.end());
    ShowFrame();
}

void KeyboardFocus::Follow(const std::vector<SceneObject*>& order) {
    SceneObject* alert = AlertOf(order);
    // By id: an alert that closed is gone, and its reference reads as none like no alert at all.
    if ((alert ? alert->GetId() : kNoObject) != mAlert.GetId()) {
        if (alert) {
            if (mAlert.GetId() == kNoObject) mFocusedBeforeAlert = mFocused;
            mAlert = alert;
            mFocused = order.front();
            return;
        }
        mAlert.Reset();
        if (Holds(order, mFocusedBeforeAlert.Get())) {
            mFocused = mFocusedBeforeAlert;
            mFocusedBeforeAlert.Reset();
            return;
        }
        mFocusedBeforeAlert.Reset();
    }
    if (Holds(order, mFocused.Get())) return;
    // The focused button went (hidden, disabled, destroyed): the next one of the round before
    // that is still there takes the focus, else the first.
    const auto it = std::find(mLastOrder.begin(), mLastOrder.end(), mFocused);
    if (it != mLastOrder.end()) {
        const std::size_t at = static_cast<std::size_t>(it - mLastOrder.begin());
        for (std::size_t step = 1; step < mLastOrder.size(); ++step) {
            SceneObject* candidate = mLastOrder[(at + step) % mLastOrder.size()].Get();
            if (Holds(order, candidate)) {
                mFocused = candidate;
                return;
            }
        }
    }
    mFocused = order.empty() ? nullptr : order.front();
}

void KeyboardFocus::Move(const std::vector<SceneObject*>& order, int step) {
    if (order.empty()) {
        mFocused.Reset();
        return;
    }
    const auto it = std::find(order.begin(), order.end(), mFocused.Get());
    if (it == order.end()) {
        mFocused = step > 0 ? order.front() : order.back();
        return;
    }
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    const std::ptrdiff_t at = ((it - order.begin()) + step + count) % count;
    mFocused = order[static_cast<std::size_t>(at)];
}

void KeyboardFocus::Press() {
    SceneObject* target = mFocused.Get();
    if (!target || !IsFocusable(*target)) return;
    if (auto* button = target->GetComponent<VRButton>(); button && button->IsEnabled()) {
        button->Press();
    } else if (auto* selectable = target->GetComponent<Selectable>()) {
        selectable->OnPointerClick();
    }
}

void KeyboardFocus::ShowFrame() {
    SceneObject* target = Focused();
    if (!target) {
        HideFrame();
        return;
    }
    if (SceneObject* frame = mFrame.Get(); frame && frame->GetParent() == target) return;
    HideFrame();
    if (target->GetComponent<RectTransform>()) {
        AddCanvasFrame(*GetScene(), target);
    } else {
        AddWorldFrame(*GetScene(), target);
    }
    mFrame = target->FindChild(kFrameName);
}

void KeyboardFocus::HideFrame() {
    if (SceneObject* frame = mFrame.Get()) frame->Destroy();
    mFrame.Reset();
}

}  // namespace vr360
