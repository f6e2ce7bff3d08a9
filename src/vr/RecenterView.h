#pragma once
// RecenterView: turns the view of the camera it sits on so that what lies ahead of the user
// becomes the content's front (heading 0), keeping how far up or down the user looks. In the
// modes that follow the head, the head tracking is turned (HeadTracking::RecenterHeading), so
// later head motion goes on from the new front; in the finger-drag mode the camera itself.
// Every 3D scene has it on its camera (AddViewControls): the lists and the players.
//
// What recenters:
//   R              on a keyboard, in every mode.
//   double tap     hand-held (not in the viewer): two taps (or left clicks) on the view, not on
//                  a button or the 2D UI, at most kDoubleTapSeconds apart and within
//                  kTapSlack of the screen's shorter side of each other; a tap is a press let
//                  go where it went down within kTapSeconds.
//   floor gaze     in the viewer: looking at the floor (kFloorPitchDegrees or more below the
//                  horizon, below the players' bar), at nothing a gaze selects, fills the
//                  camera's ring for the user's dwell time and then recenters. Looking up again
//                  empties the ring; after a recenter the gaze must leave the floor before it
//                  can start another.
//
// Threads: main thread only.

#include <optional>

#include <glm/vec2.hpp>

#include "engine/scene/Behaviour.h"

namespace vr360 {

class RadialTimer;

class RecenterView : public Behaviour {
    VR360_CLONEABLE(RecenterView)
public:
    static constexpr double kDoubleTapSeconds = 0.4;
    static constexpr double kTapSeconds = 0.3;
    static constexpr float kTapSlack = 0.04f;
    static constexpr float kFloorPitchDegrees = 72.0f;
    // How far above kFloorPitchDegrees the gaze goes before the floor may recenter again.
    static constexpr float kFloorLeaveDegrees = 8.0f;

    void Update() override;
    void OnDisable() override;
    // What R does, now.
    void Recenter() { FaceHeading(0.0f, std::nullopt); }
    // Turns the view so that the user looks at heading `degrees` (and, in the finger-drag mode,
    // `pitchDown` degrees below the horizon when given: a head decides its own pitch).
    void FaceHeading(float degrees, std::optional<float> pitchDown);
    // True while the floor gaze fills the ring.
    bool IsFloorGazeFilling() const { return mFloorRing; }

private:
    struct Press {
        glm::vec2 at{0.0f};
        double time = 0.0;
    };
    void FollowTaps();
    // A press let go at `at`: a tap when short and still; a second tap near the first recenters.
    void PressEnded(const Press& press, glm::vec2 at);
    bool IsOnControl(glm::vec2 screenPixel) const;
    void FollowFloorGaze();
    void EndFloorGaze();
    RadialTimer* Timer() const;

    std::optional<int> mFinger;  // the one finger down on the view
    std::optional<Press> mDown;  // where and when it (or the mouse) went down
    bool mMouseDown = false;
    std::optional<Press> mLastTap;
    bool mFloorRing = false;     // the ring fills for the floor gaze
    bool mFloorDone = false;     // recentered from the floor; waits for the gaze to leave it
    int mRingSubscription = 0;
};

}  // namespace vr360
