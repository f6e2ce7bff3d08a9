#pragma once
// FitListView: keeps the whole arc of cards in view on narrow screens. On the camera of a list
// scene it widens the vertical field of view when the screen is narrower than the arc needs
// (a phone held upright), up to a limit past which the picture would look stretched; on wide
// screens the camera keeps its own field of view. Past that limit, on a tall phone upright
// (9:19.5 and narrower), it still widens the view as far as the row of controls needs: the menu
// and reload buttons at the ends of the row stay on the screen, and the outer cards show enough
// of themselves to be seen as cards a drag brings in. The stereo eyes draw with the viewer's own
// field of view and decide for themselves what they see, so this changes nothing there.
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
    // Half the horizontal angle the row of controls (and a quarter of each outer card) needs.
    static constexpr float kControlsHalfDegrees = 30.0f;
    static constexpr float kNarrowMaxVerticalDegrees = 150.0f;

    // The vertical field of view for a viewport of `aspect` (width over height).
    static float VerticalDegreesFor(float aspect);

    void Start() override { Update(); }
    void Update() override;
};

}  // namespace vr360
