#include "vr/BarFitsView.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "core/AppObject.h"
#include "engine/render/Camera.h"
#include "engine/scene/Transform.h"

namespace vr360 {

void BarFitsView::Update() {
    Camera* view = camera.Get();
    if (!view || halfWidth <= 0.0f) return;
    float scale = 1.0f;
    if (!AppObject::isVRMode()) {
        const float distance = glm::length(GetTransform().GetPosition() - view->GetTransform().GetPosition());
        const float halfView = std::tan(glm::radians(view->VerticalFieldOfView() * 0.5f)) * view->GetAspect();
        // The half-width that fits at this distance, with a margin on each side; a plate set
        // off to one side of the view's centre needs that much more room on that side.
        const float fits = halfView * kViewShare * distance - std::fabs(GetTransform().GetLocalPosition().x);
        scale = std::clamp(fits / halfWidth, 0.1f, 1.0f);
    }
    GetTransform().SetLocalScale(glm::vec3(scale));
}

}  // namespace vr360
