#pragma once
// BarFitsView: keeps a wide control bar inside a narrow hand-held view. On a portrait phone the
// horizontal field of view is small, and a bar of five buttons would run off both sides; this
// component on the bar's plate scales the plate (and the buttons on it) down, about its centre,
// until the bar spans at most kViewShare of the view's width. Wide screens and the viewer,
// whose eyes have a fixed field of view, keep the bar at its own size.
//
// Threads: main thread only.

#include "engine/scene/Component.h"

namespace vr360 {

class Camera;

class BarFitsView : public Component {
    VR360_CLONEABLE(BarFitsView)
public:
    static constexpr float kViewShare = 0.8f;
    float halfWidth = 0.0f;  // the plate's half-width in its own units
    ComponentRef<Camera> camera;

    void Update() override;
    void VisitRefs(RefVisitor& visit) override { visit(camera); }
};

}  // namespace vr360
