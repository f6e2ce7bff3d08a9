#pragma once
// CameraRotateGesture: turns the camera it sits on by dragging one finger (the finger-drag
// mode). Enabled at start exactly when the gyroscope mode is off.
//
// Threads: main thread only.

#include "engine/scene/Behaviour.h"

namespace vr360 {

class CameraRotateGesture : public Behaviour {
    VR360_CLONEABLE(CameraRotateGesture)
public:
    // Degrees of turn per pixel of drag per second of frame time (6 px at 60 Hz: 1 degree).
    static constexpr float kDegreesPerPixelSecond = 10.0f;

    float preAngleY = 0.0f;

    // False when the heading `eulerAnglesY` must be rejected: the pitch is within 5 degrees of a
    // pole and the heading jumped by more than 90 degrees.
    static bool isYAxisRotate(float eulerAnglesX, float eulerAnglesY, float preEulerAnglesY);

    void Start() override;
    void Update() override;
};

}  // namespace vr360
