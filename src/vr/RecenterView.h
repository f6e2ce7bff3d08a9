#pragma once
// RecenterView: the R key turns the view of the camera it sits on so that what lies ahead of the
// user becomes the content's front (heading 0), keeping how far up or down the user looks. In
// the modes that follow the head, the head tracking is turned (HeadTracking::RecenterHeading),
// so later head motion goes on from the new front; in the finger-drag mode the camera itself.
// Every 3D scene has it on its camera (AddViewControls): the lists and the players.
//
// Threads: main thread only.

#include "engine/scene/Behaviour.h"

namespace vr360 {

class RecenterView : public Behaviour {
    VR360_CLONEABLE(RecenterView)
public:
    void Update() override;
    // What R does, now.
    void Recenter();
};

}  // namespace vr360
