#include "vr/SafeAreaBounds.h"

#include <algorithm>

namespace vr360 {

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
    return screenHeight > 0 && !(screenWidth / screenHeight > 1);
}

void SafeAreaBounds::Awake() {
    // Applied to the panel's rectangle transform once the 2D UI offers one.
}

}  // namespace vr360
