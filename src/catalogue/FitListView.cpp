#include "catalogue/FitListView.h"

#include <algorithm>
#include <cmath>

#include <glm/trigonometric.hpp>

#include "core/AppObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/xr/EyeLayout.h"
#include "engine/xr/XrDisplay.h"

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

float FitListView::ViewerHalfDegreesFor(const std::vector<glm::vec3>& points, float eyeAspect, float eyeSeparation,
                                        float widestDegrees) {
    // The largest tangent each point needs, across (scaled by the eye's shape) or up and down,
    // seen from either eye.
    float need = 0.0f;
    for (const glm::vec3& p : points) {
        if (p.z <= 0.1f) continue;  // beside or behind the camera: no field of view holds it
        for (const float eyeX : {-0.5f * eyeSeparation, 0.5f * eyeSeparation}) {
            need = std::max({need, std::abs(p.x - eyeX) / p.z / std::max(eyeAspect, 0.01f), std::abs(p.y) / p.z});
        }
    }
    // A hair wider than the clear area's edge, so rounding never puts a corner on it.
    const float tanHalf = need / (1.0f - kClearInset) * 1.01f;
    return std::clamp(glm::degrees(std::atan(tanHalf)), std::min(kMinViewerHalfDegrees, widestDegrees), widestDegrees);
}

void FitListView::FitViewerEyes(Camera& camera) {
    const glm::vec3 from = GetSceneObject()->GetTransform().GetPosition();
    std::vector<glm::vec3> points;
    for (const ObjectRef& ref : keepInView) {
        SceneObject* root = ref.Get();
        if (!root || !root->IsActiveInHierarchy()) continue;
        for (Component* component : root->GetComponentsInChildren<Component>()) {
            auto* drawable = dynamic_cast<Drawable*>(component);
            if (!drawable || !component->IsEnabled() || !drawable->GetDrawMesh()) continue;
            const Bounds b = drawable->GetDrawMesh()->GetBounds();
            for (int corner = 0; corner < 8; ++corner) {
                const glm::vec3 local{corner & 1 ? b.max.x : b.min.x, corner & 2 ? b.max.y : b.min.y,
                                      corner & 4 ? b.max.z : b.min.z};
                points.push_back(component->GetTransform().TransformPoint(local) - from);
            }
        }
    }
    const ViewerProfile& profile = XrDisplay::Current().CurrentProfile();
    // A new screen shape starts the fit again.
    const glm::ivec2 screen{Screen::Width(), Screen::Height()};
    if (screen != mFittedScreen) mViewerHalfDegrees = 0.0f;
    mFittedScreen = screen;
    const Rect eye = EyeViewport(Eye::Left, screen.x, screen.y);
    const float fitted = points.empty() ? profile.fieldOfViewDegrees
                                        : ViewerHalfDegreesFor(points, eye.width / std::max(eye.height, 1.0f),
                                                               profile.interLensDistanceMeters, profile.fieldOfViewDegrees);
    mViewerHalfDegrees = std::max(mViewerHalfDegrees, fitted);
    camera.viewerFieldOfView = mViewerHalfDegrees;
    // Card texts are a few pixels high in an eye: drawn twice as fine, their strokes survive.
    camera.viewerEyeScale = 2;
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
    if (AppObject::isVRMode()) {
        FitViewerEyes(*camera);
        return;
    }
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
