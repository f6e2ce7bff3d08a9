/*
 * Places UI rectangles on the screen and keeps toggle groups consistent. A rectangle is resolved
 * by climbing to the nearest canvas, then placing each RectTransform inside its parent's rectangle
 * on the way back down; nothing is cached, so changed fields count at the next call. Rectangles
 * stay in canvas units, and a frame's offset and scale turn them into screen pixels. Toggles hold
 * the link to their group, while the group finds its members by searching the scene.
 */
#include "engine/ui/Ui.h"

#include <cmath>

#include "engine/scene/Scene.h"
#include "engine/ui/UiSystem.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {

float Canvas::GetScaleFactor() const {
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
    // Blended in log space, so a screen twice as wide and half as high keeps the scale at 1.
    const float logWidth = std::log2(static_cast<float>(Screen::Width()) / referenceResolution.x);
    const float logHeight = std::log2(static_cast<float>(Screen::Height()) / referenceResolution.y);
    // With a 1920 by 1080 reference on a 3840 by 1080 screen the logs are 1 and 0: a match of 0
    // gives scale 2, a match of 1 gives 1, and 0.5 gives about 1.41.
    return std::exp2(logWidth + (logHeight - logWidth) * matchWidthOrHeight);
}

Rect Canvas::GetRect() const {
    const float scale = GetScaleFactor();
    return {0.0f, 0.0f, static_cast<float>(Screen::Width()) / scale, static_cast<float>(Screen::Height()) / scale};
}

namespace {
// sizeDelta is added to the span between the anchors, so it is the whole size when they coincide
// and an inset when they are apart. In a 1000 by 500 parent at the origin, anchors 0 and 1 with
// sizeDelta (-20, -20), pivot 0.5 and no anchoredPosition give a 980 by 480 rectangle at (10, 10).
Rect PlaceIn(const RectTransform& rt, const Rect& parent) {
    const glm::vec2 parentMin(parent.x, parent.y), parentSize(parent.width, parent.height);
    const glm::vec2 anchorLo = parentMin + rt.anchorMin * parentSize;
    const glm::vec2 anchorHi = parentMin + rt.anchorMax * parentSize;
    const glm::vec2 size = (anchorHi - anchorLo) + rt.sizeDelta;
    const glm::vec2 pivotAt = anchorLo + (anchorHi - anchorLo) * rt.pivot + rt.anchoredPosition;
    const glm::vec2 lo = pivotAt - size * rt.pivot;
    return {lo.x, lo.y, size.x, size.y};
}
}  // namespace

namespace UiSystem {
// A point p of the frame's rectangle lands on the screen at offset + scale * p. The result is
// empty when neither the object nor an ancestor has a canvas. The canvas test comes first, so a
// canvas below another one starts afresh from the screen.
std::optional<Frame> FrameOf(const SceneObject& object) {
    if (const Canvas* canvas = object.GetComponent<Canvas>()) {
        const float scale = canvas->GetScaleFactor();
        return Frame{glm::vec2(0.0f), glm::vec2(scale), canvas->GetRect()};
    }
    const SceneObject* parent = object.GetParent();
    if (!parent) return std::nullopt;
    std::optional<Frame> parentFrame = FrameOf(*parent);
    if (!parentFrame) return std::nullopt;
    const RectTransform* rt = object.GetComponent<RectTransform>();
    if (!rt) return parentFrame;  // a plain object passes its parent's rectangle on
    Frame frame;
    frame.rect = PlaceIn(*rt, parentFrame->rect);
    const glm::vec2 pivotAt = glm::vec2(frame.rect.x, frame.rect.y) + glm::vec2(frame.rect.width, frame.rect.height) * rt->pivot;
    const glm::vec2 k(object.GetTransform().GetLocalScale());
    frame.scale = parentFrame->scale * k;
    // Keeps the pivot in place while the object scales about it. With parent scale 2, parent
    // offset 0, pivot at 100 and k = 0.5, the offset is 100 and the scale 1, so the pivot still
    // lands on 200.
    frame.offset = parentFrame->offset + parentFrame->scale * (pivotAt - k * pivotAt);
    return frame;
}
}  // namespace UiSystem

// In canvas units and before this object's own local scale. Without a parent frame it is placed in
// a default Rect.
Rect RectTransform::GetLocalRect() const {
    const SceneObject* owner = GetSceneObject();
    const SceneObject* parent = owner ? owner->GetParent() : nullptr;
    std::optional<UiSystem::Frame> parentFrame = parent ? UiSystem::FrameOf(*parent) : std::nullopt;
    return PlaceIn(*this, parentFrame ? parentFrame->rect : Rect{});
}

std::optional<Rect> RectTransform::GetScreenRect() const {
    const SceneObject* owner = GetSceneObject();
    if (!owner) return std::nullopt;
    std::optional<UiSystem::Frame> frame = UiSystem::FrameOf(*owner);
    if (!frame) return std::nullopt;
    const glm::vec2 lo = frame->offset + frame->scale * glm::vec2(frame->rect.x, frame->rect.y);
    const glm::vec2 size = frame->scale * glm::vec2(frame->rect.width, frame->rect.height);
    return Rect{lo.x, lo.y, size.x, size.y};
}

Canvas* RectTransform::GetCanvas() const {
    for (SceneObject* o = GetSceneObject(); o; o = o->GetParent()) {
        if (Canvas* canvas = o->GetComponent<Canvas>()) return canvas;
    }
    return nullptr;
}

// The pivot needs no reset: with no offset and no size change it cancels out in PlaceIn, leaving
// the parent's rectangle.
void RectTransform::StretchToParent() {
    anchorMin = glm::vec2(0.0f);
    anchorMax = glm::vec2(1.0f);
    sizeDelta = glm::vec2(0.0f);
    anchoredPosition = glm::vec2(0.0f);
}

SpritePtr MakeSprite(TexturePtr texture, std::string name) {
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = std::move(texture);
    sprite->name = std::move(name);
    return sprite;
}

void Button::OnPointerClick() {
    if (IsPressable()) onClick.Invoke();
}

ToggleGroup* Toggle::GetGroup() const { return mGroup.Get(); }

void Toggle::SetGroup(ToggleGroup* group) {
    // Set before notifying, because the others look for a member that is on as they switch off. If
    // this toggle did not count yet, the last of them could turn itself back on.
    mGroup = group;
    // Joining a group whose member is on turns this one off (one on at most).
    if (group && mIsOn && IsActiveAndEnabled()) group->NotifyToggleOn(this, true);
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

// Setting the current value does nothing, so no listener runs and calls between members come to an
// end.
void Toggle::Set(bool on, bool notify) {
    if (mIsOn == on) return;
    mIsOn = on;
    ToggleGroup* group = GetGroup();
    if (group && group->IsActiveAndEnabled() && IsActiveAndEnabled()) {
        // mIsOn already holds the new value, so AnyTogglesOn sees the group as it would become.
        // Switching off the last one on is undone unless allowSwitchOff is set, and with notify
        // its listeners then receive true. When B replaces A, B is already on, so A may go off,
        // and A's listeners run before B's.
        if (mIsOn || (!group->AnyTogglesOn() && !group->allowSwitchOff)) {
            mIsOn = true;
            group->NotifyToggleOn(this, notify);
        }
    }
    if (notify) onValueChanged.Invoke(mIsOn);
}

void Toggle::OnPointerClick() {
    if (IsPressable()) SetIsOn(!mIsOn);
}

void Toggle::VisitRefs(RefVisitor& visit) {
    Selectable::VisitRefs(visit);
    visit(graphic);
    visit(mGroup);
}

// Built anew by a scene search at each call, and empty when the group is in no scene.
std::vector<Toggle*> ToggleGroup::Toggles() const {
    std::vector<Toggle*> members;
    const Scene* scene = GetScene();
    if (!scene) return members;
    for (Toggle* t : scene->FindComponents<Toggle>(true)) {
        if (t->GetGroup() == this) members.push_back(t);
    }
    return members;
}

bool ToggleGroup::AnyTogglesOn() const {
    for (Toggle* t : Toggles()) {
        if (t->GetIsOn()) return true;
    }
    return false;
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool notify) {
    for (Toggle* other : Toggles()) {
        if (other == toggle) continue;
        if (notify) {
            other->SetIsOn(false);
        } else {
            other->SetIsOnWithoutNotify(false);
        }
    }
}

// Leaves one member on at most: the first one found on stays and the others go off. When none is
// on, the first member is switched on unless allowSwitchOff permits none. These changes notify
// listeners.
void ToggleGroup::EnsureValidState() {
    const std::vector<Toggle*> members = Toggles();
    if (members.empty()) return;
    Toggle* firstOn = nullptr;
    for (Toggle* t : members) {
        if (t->GetIsOn()) {
            firstOn = t;
            break;
        }
    }
    if (!firstOn) {
        if (!allowSwitchOff) members.front()->SetIsOn(true);
        return;
    }
    NotifyToggleOn(firstOn, true);
}

}  // namespace vr360
