#pragma once
// TrackedCamera: makes the camera object it sits on follow the head tracking's orientation
// (as its local rotation) every frame while enabled. Scenes enable it in the motion-following
// and stereo modes and leave it off in the finger-drag mode.
//
// Threads: main thread only.

#include "engine/scene/Component.h"

namespace vr360 {

class TrackedCamera : public Component {
    VR360_CLONEABLE(TrackedCamera)
public:
    void Update() override;
    // Also applied once when enabled, so the first frame already shows the tracked view.
    void OnEnable() override { Update(); }
};

}  // namespace vr360
