#pragma once
// GazeTarget: marks a scene object (one with a collider) as something the gaze ray can rest on.
//
// The camera's EyeRaycaster calls NotifyOver once when its ray starts hitting the target's
// object and NotifyOut once when it stops (or when the raycaster is switched off). Between the
// two IsOver() is true. Scripts subscribe to OnOver / OnOut.
//
// Threads: main thread only. The target belongs to its scene object; keep a ComponentRef.

#include "engine/Event.h"
#include "engine/scene/Component.h"

namespace vr360 {

class GazeTarget : public Component {
    VR360_CLONEABLE(GazeTarget)
public:
    GazeTarget() = default;
    // A copy is not under the gaze: the raycaster rests on the original.
    GazeTarget(const GazeTarget& other) : Component(other) {}

    Event<> OnOver;
    Event<> OnOut;

    bool IsOver() const { return mIsOver; }

    // For the raycaster. Repeated calls with the same state raise nothing.
    void NotifyOver();
    void NotifyOut();

private:
    bool mIsOver = false;
};

}  // namespace vr360
