#pragma once
// SafeAreaBounds: once, when its object is created, keeps a UI panel's anchors inside the
// screen's safe area and, on screens less than twice as wide as high, moves the panel's
// "HelpButton" and "LicenseButton" to the right edge at mid-height, half a design canvas above
// and below their places.
//
// Threads: main thread only.

#include <glm/vec2.hpp>

#include "engine/render/Screen.h"
#include "engine/scene/Behaviour.h"

namespace vr360 {

class RectTransform;

class SafeAreaBounds : public Behaviour {
    VR360_CLONEABLE(SafeAreaBounds)
public:
    struct Anchors {
        glm::vec2 min{0.0f};
        glm::vec2 max{1.0f};
        friend bool operator==(const Anchors&, const Anchors&) = default;
    };

    // The anchors clamped into the safe area (pixels, origin bottom left) of a W×H screen.
    static Anchors ClampToSafeArea(const Anchors& anchors, const Rect& safeArea, int screenWidth, int screenHeight);
    // Whether the help and licence buttons are re-anchored on a W×H screen (W / H in whole
    // numbers is at most 1).
    static bool MovesButtons(int screenWidth, int screenHeight);

    void Awake() override;

    void VisitRefs(RefVisitor& visit) override { visit(target); }

private:
    ComponentRef<RectTransform> target;
    float BASE_CANVAS_HEIGHT = 1080.0f;
};

}  // namespace vr360
