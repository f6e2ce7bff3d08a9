#pragma once
// CameraRotateGesture: turns the camera it sits on by dragging one finger (the finger-drag
// mode). Enabled at start exactly when the gyroscope mode is off.
//
// A drag turns the view by the distance the finger moved: 1/6 degree a pixel, the rate of a
// frame of 1/60 s. A real frame's length says nothing about the movement it reads (an
// interactive window skips unchanged frames, so the frame after a pointer event may last a
// tenth of a millisecond), so only a fixed-step clock's frame time scales the step.
//
// Threads: main thread only.

#include "engine/scene/Behaviour.h"
#include "engine/tasks/Clock.h"

namespace vr360 {

class CameraRotateGesture : public Behaviour {
    VR360_CLONEABLE(CameraRotateGesture)
public:
    // Degrees of turn per pixel of drag per second of frame time (6 px at 60 Hz: 1 degree).
    static constexpr float kDegreesPerPixelSecond = 10.0f;

    // The frame time a drag step is scaled by: the clock's own on a fixed step, else 1/60 s.
    static float DragStepSeconds(const Clock& clock);

    float preAngleY = 0.0f;

    // False when the heading `eulerAnglesY` must be rejected: the pitch is within 5 degrees of a
    // pole and the heading jumped by more than 90 degrees.
    static bool isYAxisRotate(float eulerAnglesX, float eulerAnglesY, float preEulerAnglesY);

    void Start() override;
    void Update() override;
};

}  // namespace vr360
