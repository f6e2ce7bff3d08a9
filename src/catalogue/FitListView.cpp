#include "catalogue/FitListView.h"

#include <algorithm>
#include <cmath>

#include <glm/trigonometric.hpp>

#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {

float FitListView::VerticalDegreesFor(float aspect) {
    if (aspect <= 0.0f) return kMinVerticalDegrees;
    const auto verticalFor = [aspect](float halfDegrees) {
        return 2.0f * glm::degrees(std::atan(std::tan(glm::radians(halfDegrees)) / aspect));
    };
    const float arc = std::clamp(verticalFor(kArcHalfDegrees), kMinVerticalDegrees, kMaxVerticalDegrees);
    return std::min(std::max(arc, verticalFor(kControlsHalfDegrees)), kNarrowMaxVerticalDegrees);
}

void FitListView::Update() {
    auto* camera = GetSceneObject()->GetComponent<Camera>();
    if (!camera) return;
    camera->fieldOfView = VerticalDegreesFor(camera->GetAspect());
}

}  // namespace vr360
