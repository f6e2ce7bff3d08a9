/*
 * Derives the scroll bar and the "more" hint from the page's current offset and limit. Refresh
 * recomputes everything on each call and keeps no state, so it follows whatever moved the page.
 */
#include "menus/ScrollHint.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"

namespace vr360 {

void ScrollHint::Refresh() {
    PageScroll* page = scroll.Get();
    RectTransform* bar = track.Get();
    RectTransform* handle = thumb.Get();
    if (!page || !bar || !handle) return;
    const float maxOffset = page->MaxScrollOffset();
    // Half a unit of tolerance keeps rounding from showing a bar on a page that fits, or the hint
    // at the very end.
    const bool scrolls = maxOffset > 0.5f;
    bar->GetSceneObject()->SetActive(scrolls);
    if (RectTransform* hint = more.Get()) hint->GetSceneObject()->SetActive(scrolls && page->ScrollOffset() < maxOffset - 0.5f);
    // Also keeps a zero maxOffset out of the division below.
    if (!scrolls) return;
    const float trackHeight = bar->GetLocalRect().height;
    const float viewport = trackHeight;
    const float pageHeight = viewport + maxOffset;
    // For a track of 800 and a maxOffset of 1200 the thumb is 800 * 800 / 2000 = 320 units; at
    // offset 600 it sits at -240, halfway down its free 480. The inner min keeps the lower bound
    // from passing the upper one on a track shorter than minThumbUnits.
    const float thumbHeight = std::clamp(trackHeight * viewport / pageHeight, std::min(minThumbUnits, trackHeight), trackHeight);
    handle->anchorMin = glm::vec2(0.0f, 1.0f);
    handle->anchorMax = glm::vec2(1.0f, 1.0f);
    handle->pivot = glm::vec2(0.5f, 1.0f);
    handle->sizeDelta = glm::vec2(0.0f, thumbHeight);
    handle->anchoredPosition = glm::vec2(0.0f, -(trackHeight - thumbHeight) * (page->ScrollOffset() / maxOffset));
}

}  // namespace vr360
