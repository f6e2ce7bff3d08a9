/*
 * Measures the visible children in a first pass and places them left to right in a second, because
 * the starting edge depends on the total width.
 */
#include "menus/ActionRow.h"

#include <vector>

#include "engine/ui/Ui.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {

void ActionRow::Arrange() {
    SceneObject* row = GetSceneObject();
    std::vector<RectTransform*> shown;
    float total = 0.0f;
    for (std::size_t i = 0; i < row->GetChildCount(); ++i) {
        SceneObject* child = row->GetChild(i);
        if (child->IsDestroyed() || !child->IsActiveSelf()) continue;
        auto* rect = child->GetComponent<RectTransform>();
        if (!rect) continue;
        total += rect->GetLocalRect().width + (shown.empty() ? 0.0f : spacing);
        shown.push_back(rect);
    }
    // Children anchored at the row's centre: each is placed by its own centre.
    float left = -total * 0.5f;
    // Widths 100 and 200 with spacing 40 total 340: left starts at -170, and children with centred
    // pivots land at -120 and 70.
    for (RectTransform* rect : shown) {
        const float width = rect->GetLocalRect().width;
        rect->anchorMin.x = rect->anchorMax.x = 0.5f;
        rect->anchoredPosition.x = left + width * rect->pivot.x;
        left += width + spacing;
    }
}

}  // namespace vr360
