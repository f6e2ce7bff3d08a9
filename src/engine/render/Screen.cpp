/*
 * Answers size queries from optional process-wide values that are read afresh at each call, so a
 * setter takes effect at the next query.
 */
#include "engine/render/Screen.h"

namespace vr360 {
namespace {
std::optional<glm::ivec2> gPlatformSize;
std::optional<glm::ivec2> gOverrideSize;
std::optional<Rect> gOverrideSafeArea;

glm::ivec2 CurrentSize() {
    if (gOverrideSize) return *gOverrideSize;
    if (gPlatformSize) return *gPlatformSize;
    return {Screen::kDefaultWidth, Screen::kDefaultHeight};
}
}  // namespace

int Screen::Width() { return CurrentSize().x; }
int Screen::Height() { return CurrentSize().y; }

Rect Screen::SafeArea() {
    // An overridden safe area is returned as given, not clipped to the size. With only the size
    // overridden, say to 800×600, the safe area follows it: {0, 0, 800, 600}.
    if (gOverrideSafeArea) return *gOverrideSafeArea;
    const glm::ivec2 size = CurrentSize();
    return {0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y)};
}

void Screen::SetPlatformSize(std::optional<glm::ivec2> size) { gPlatformSize = size; }
void Screen::OverrideSize(std::optional<glm::ivec2> size) { gOverrideSize = size; }
void Screen::OverrideSafeArea(std::optional<Rect> safeArea) { gOverrideSafeArea = safeArea; }

}  // namespace vr360
