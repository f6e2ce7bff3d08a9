/*
 * Start jumps at once and then leaves the rest to a task that waits before each further jump; the
 * three coordinates come from one generator, so a seeded run repeats its path.
 */
#include "vr/HeatmapGliderTarget.h"

#include <cmath>

#include "engine/scene/SceneObject.h"

namespace vr360 {

void HeatmapGliderTarget::Start() {
    Jump();
    StartTask(MoveAfterWait());
}

float HeatmapGliderTarget::Range(float lo, float hi) {
    // Equal bounds, as with m_Area 0, give lo back without a draw.
    if (!(lo < hi)) return lo;
    // Closed range: the upper end can be drawn too.
    std::uniform_real_distribution<float> draw(lo, std::nextafter(hi, hi + 1.0f));
    return std::min(draw(mRandom), hi);
}

void HeatmapGliderTarget::Jump() {
    const float x = Range(-m_Area, m_Area);
    const float y = Range(-m_Area, m_Area);
    const float z = Range(-m_Area, m_Area);
    GetTransform().SetPosition(glm::vec3(x, y, z));
}

Task HeatmapGliderTarget::MoveAfterWait() {
    while (true) {
        co_await Seconds{m_ChangeFreq};
        Jump();
    }
}

}  // namespace vr360
