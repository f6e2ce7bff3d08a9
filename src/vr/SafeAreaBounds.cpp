/*
 * Adjusts a panel's layout in one pass from Awake. The safe area is turned from pixels into
 * fractions of the screen, the panel's anchors are clamped to it, and two child buttons may then
 * be re-anchored.
 */
#include "vr/SafeAreaBounds.h"

#include <algorithm>

#include "engine/ui/Ui.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {

// On a 2400×1080 screen with a safe area from x 100, 2200 wide, full-width anchors 0 and 1 become
// about 0.042 and 0.958.
SafeAreaBounds::Anchors SafeAreaBounds::ClampToSafeArea(const Anchors& anchors, const Rect& safeArea, int screenWidth,
                                                        int screenHeight) {
    const float w = static_cast<float>(screenWidth);
    const float h = static_cast<float>(screenHeight);
    const float minX = safeArea.x / w;
    const float maxX = (safeArea.x + safeArea.width) / w;
    const float minY = safeArea.y / h;
    const float maxY = (safeArea.y + safeArea.height) / h;
    auto clamp = [&](glm::vec2 p) { return glm::vec2(std::clamp(p.x, minX, maxX), std::clamp(p.y, minY, maxY)); };
    return Anchors{clamp(anchors.min), clamp(anchors.max)};
}

bool SafeAreaBounds::MovesButtons(int screenWidth, int screenHeight) {
    // The integer division is deliberate to the rule: 1920 / 1080 gives 1 and moves the buttons,
    // 2400 / 1080 gives 2 and does not. The height test must come first, as it guards the
    // division.
    return screenHeight > 0 && !(screenWidth / screenHeight > 1);
}

void SafeAreaBounds::Awake() {
    target = GetSceneObject()->GetComponent<RectTransform>();
    RectTransform* panel = target.Get();
    if (!panel) return;
    const int w = Screen::Width();
    const int h = Screen::Height();
    const Anchors clamped = ClampToSafeArea({panel->anchorMin, panel->anchorMax}, Screen::SafeArea(), w, h);
    panel->anchorMin = clamped.min;
    panel->anchorMax = clamped.max;
    if (!MovesButtons(w, h)) return;
    SceneObject* help = GetSceneObject()->FindChild("HelpButton");
    // Without a HelpButton the LicenseButton stays put as well.
    if (!help) return;
    auto reanchor = [](SceneObject* button, float yOffset) {
        RectTransform* rect = button ? button->GetComponent<RectTransform>() : nullptr;
        if (!rect) return;
        const float y = rect->anchoredPosition.y;
        rect->anchorMin = glm::vec2(1.0f, 0.5f);
        rect->anchorMax = glm::vec2(1.0f, 0.5f);
        rect->anchoredPosition = glm::vec2(rect->anchoredPosition.x, y + yOffset);
    };
    reanchor(help, BASE_CANVAS_HEIGHT * 0.5f);
    reanchor(GetSceneObject()->FindChild("LicenseButton"), -BASE_CANVAS_HEIGHT * 0.5f);
}

}  // namespace vr360
