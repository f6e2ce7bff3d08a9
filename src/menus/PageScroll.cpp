/*
 * Scrolls a page by moving the content's anchored y position, which is itself the scroll offset: 0
 * is the top and larger values are further down. Each frame Update adds up drag, key and wheel
 * movement in canvas units and hands the sum to ScrollBy, which keeps it between 0 and
 * MaxScrollOffset. Without content nothing moves and both offsets read 0.
 */
#include "menus/PageScroll.h"

#include <algorithm>

#include "engine/Engine.h"

namespace vr360 {

float PageScroll::ScrollOffset() const {
    const RectTransform* rt = content.Get();
    return rt ? rt->anchoredPosition.y : 0.0f;
}

float PageScroll::MaxScrollOffset() const {
    const RectTransform* rt = content.Get();
    if (!rt) return 0.0f;
    const SceneObject* parent = rt->GetSceneObject()->GetParent();
    const RectTransform* viewport = parent ? parent->GetComponent<RectTransform>() : nullptr;
    const float viewportHeight = viewport ? viewport->GetLocalRect().height : 0.0f;
    // A page 900 high in a viewport of 600 can scroll 300; one of 400 gives 0 instead of -200,
    // which also keeps the clamp in ScrollBy valid.
    return std::max(0.0f, rt->GetLocalRect().height - viewportHeight);
}

void PageScroll::ScrollBy(float units) {
    RectTransform* rt = content.Get();
    if (!rt) return;
    rt->anchoredPosition.y = std::clamp(rt->anchoredPosition.y + units, 0.0f, MaxScrollOffset());
}

void PageScroll::Update() {
    RectTransform* rt = content.Get();
    if (!rt) return;
    const Input& input = Engine::Current().GetInput();
    const Canvas* canvas = rt->GetCanvas();
    const float scale = canvas ? canvas->GetScaleFactor() : 1.0f;
    // Screen y grows upwards; dragging up reveals what is further down the page.
    float pixels = 0.0f;
    // While exactly one finger is down the mouse is not read, so a drag cannot be counted twice.
    if (input.TouchCount() == 1) {
        const Touch& touch = input.GetTouch(0);
        if (touch.phase == TouchPhase::Moved) pixels = touch.deltaPosition.y;
    } else if (input.GetMouseButton(MouseButton::Left) && !input.GetMouseButtonDown(MouseButton::Left)) {
        // The frame of the press is left out, as its delta can hold movement made before the
        // button went down.
        pixels = input.MouseDelta().y;
    }
    // At a scale factor of 2, a drag of 30 pixels moves the page 15 units, so the content keeps up
    // with the finger.
    float units = scale > 0.0f ? pixels / scale : 0.0f;
    if (input.GetKey(Key::Down)) units += keyStepUnits;
    if (input.GetKey(Key::Up)) units -= keyStepUnits;
    // A notch away from the user (positive) goes back towards the top, as in every page viewer.
    units -= input.WheelDelta() * wheelStepUnits;
    if (units != 0.0f) ScrollBy(units);
}

}  // namespace vr360
