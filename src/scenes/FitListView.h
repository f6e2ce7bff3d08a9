#pragma once
// FitListView: keeps the whole arc of cards in view on narrow screens. On the camera of a list
// scene it widens the vertical field of view when the screen is narrower than the arc needs
// (a phone held upright), up to a limit past which the picture would look stretched; on wide
// screens the camera keeps its own field of view. In the stereo mode the eyes draw with the
// viewer's own field of view, but what is drawn at all is still decided by this camera's view:
// it is widened there so that nothing an eye sees is left out.
//
// Threads: main thread only.

#include "engine/scene/Behaviour.h"

namespace vr360 {

class FitListView : public Behaviour {
    VR360_CLONEABLE(FitListView)
public:
    // Half the horizontal angle the arc of four cards spans, seen from the camera.
    static constexpr float kArcHalfDegrees = 40.0f;
    static constexpr float kMinVerticalDegrees = 60.0f;
    static constexpr float kMaxVerticalDegrees = 90.0f;
    // Wider than any viewer's eye (their half-angles stay below 60 degrees).
    static constexpr float kStereoVerticalDegrees = 120.0f;

    // The vertical field of view for a viewport of `aspect` (width over height).
    static float VerticalDegreesFor(float aspect);

    void Start() override { Update(); }
    void Update() override;
};

}  // namespace vr360
