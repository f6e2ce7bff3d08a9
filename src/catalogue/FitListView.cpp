#include "catalogue/FitListView.h"

#include <algorithm>
#include <cmath>

#include <glm/trigonometric.hpp>

#include "core/AppObject.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {

float FitListView::VerticalDegreesFor(float aspect) {
    if (aspect <= 0.0f) return kMinVerticalDegrees;
    const float arc = 2.0f * glm::degrees(std::atan(std::tan(glm::radians(kArcHalfDegrees)) / aspect));
    return std::clamp(arc, kMinVerticalDegrees, kMaxVerticalDegrees);
}

float FitListView::PullBackFor(float aspect) {
    if (aspect <= 0.0f) return 0.0f;
    // The horizontal half-angle this viewport shows, and the distance from which the arc's
    // edges fall inside it.
    const float tanHorizontalHalf = std::tan(glm::radians(VerticalDegreesFor(aspect) * 0.5f)) * aspect;
    const float edgeX = kArcEdgeDepth * std::tan(glm::radians(kArcEdgeHalfDegrees));
    return std::max(0.0f, edgeX / tanHorizontalHalf - kArcEdgeDepth);
}

void FitListView::Start() {
    mHome = GetSceneObject()->GetTransform().GetLocalPosition();
    Update();
}

void FitListView::Update() {
    auto* camera = GetSceneObject()->GetComponent<Camera>();
    if (!camera) return;
    const float aspect = camera->GetAspect();
    camera->fieldOfView = VerticalDegreesFor(aspect);
    // The viewer's scene places its camera itself (and draws each eye from it).
    if (AppObject::isVRMode()) return;
    const float back = PullBackFor(aspect);
    GetSceneObject()->GetTransform().SetLocalPosition(mHome - glm::vec3(0.0f, 0.0f, back));
    // An alert at depth a, seen from `back` behind the camera's place, shrinks against the cards
    // as they do when it stands at a * (card depth + back) / card depth from the eye.
    if (SceneObject* layer = alertLayer.Get()) {
        const float shift = kAlertDepth * (kCardDepth + back) / kCardDepth - back - kAlertDepth;
        layer->GetTransform().SetLocalPosition({0.0f, 0.0f, shift});
    }
}

}  // namespace vr360
