/*
 * Recomputes the camera's vertical field of view from its aspect on each update, so a turned
 * screen is followed.
 */
#include "scenes/FitListView.h"

#include <algorithm>
#include <cmath>

#include <glm/trigonometric.hpp>

#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {

float FitListView::VerticalDegreesFor(float aspect) {
    if (aspect <= 0.0f) return kMinVerticalDegrees;
    // Aspect 1.0 needs 80 degrees; 1.5 needs about 58 and gets 60; 0.5 needs about 118 and gets
    // 90.
    const float needed = 2.0f * glm::degrees(std::atan(std::tan(glm::radians(kArcHalfDegrees)) / aspect));
    return std::clamp(needed, kMinVerticalDegrees, kMaxVerticalDegrees);
}

void FitListView::Update() {
    auto* camera = GetSceneObject()->GetComponent<Camera>();
    if (!camera) return;
    camera->fieldOfView = VerticalDegreesFor(camera->GetAspect());
}

}  // namespace vr360
