#pragma once
// The controls that turn a scene's camera, as every 3D scene (the lists and the players) has
// them: TrackedCamera, on while the viewing mode follows the head, CameraRotateGesture, which
// decides for itself when it starts (on exactly when the gyroscope flag is off), and
// RecenterView (the R key).
//
// Threads: main thread only.

#include "engine/scene/Component.h"

namespace vr360 {

class SceneObject;

// Switches the TrackedCamera of its object on or off from the viewing mode when the scene wakes:
// then the first scene of a run has restored the mode flags (AppObject restores them while it
// wakes, and it is the first object of every scene). Later changes of the flags are not followed;
// a scene change decides again.
class FollowHeadInMotionModes : public Component {
    VR360_CLONEABLE(FollowHeadInMotionModes)
public:
    void Awake() override;
};

// Adds TrackedCamera (off until FollowHeadInMotionModes decides), FollowHeadInMotionModes,
// CameraRotateGesture and RecenterView to `camera`, in that order.
void AddViewControls(SceneObject& camera);

}  // namespace vr360
