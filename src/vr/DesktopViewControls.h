#pragma once
// DesktopViewControls: the keys and gestures people know from desktop video and panorama
// viewers, on the camera of a 3D player scene.
//
//   space          presses the scene's visible play button, the active object named
//                  "PlayControlButton" with a VRButton: its handler runs with the button, as a
//                  gaze or a tap would run it, so the player's own state stays right. Nothing
//                  happens while the button is hidden. Any player that names its button so
//                  gets this, whatever else it has.
//   mouse wheel    zooms: each notch narrows (away from the user) or widens the camera's
//   two-finger     vertical field of view, kept between kMinFieldOfView and kMaxFieldOfView;
//   pinch          spreading the fingers zooms in by the ratio of their distances.
//   arrow keys     turn the view in the finger-drag mode, like a drag (kKeyDegreesPerSecond);
//                  the other modes' head pose source reads them itself.
//
// Threads: main thread only.

#include "engine/scene/Behaviour.h"

namespace vr360 {

class DesktopViewControls : public Behaviour {
    VR360_CLONEABLE(DesktopViewControls)
public:
    static constexpr float kMinFieldOfView = 30.0f;
    static constexpr float kMaxFieldOfView = 90.0f;
    static constexpr float kDegreesPerWheelNotch = 5.0f;
    static constexpr float kKeyDegreesPerSecond = 90.0f;
    static constexpr float kMaxPitchDegrees = 85.0f;
    static constexpr const char* kPlayButtonName = "PlayControlButton";

    void Update() override;

private:
    void PressPlayButton();
    void Zoom();
    void Look();
};

}  // namespace vr360
