/*
 * Turns one finger's movement into a turn of the camera, then rewrites its angles without roll and
 * keeps the resulting heading in preAngleY for the next step's check near the poles.
 */
#include "vr/CameraRotateGesture.h"

#include <cmath>

#include "core/AppObject.h"
#include "engine/Engine.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {

// Both conditions must hold to refuse: at pitch 88 a heading going from 10 to 190 is refused,
// while at pitch 40 the same jump passes.
bool CameraRotateGesture::isYAxisRotate(float eulerAnglesX, float eulerAnglesY, float preEulerAnglesY) {
    return !(eulerAnglesX > 85.0f && eulerAnglesX < 275.0f && std::fabs(preEulerAnglesY - eulerAnglesY) > 90.0f);
}

float CameraRotateGesture::DragStepSeconds(const Clock& clock) {
    return clock.IsFixedStep() ? clock.DeltaTime() : static_cast<float>(Clock::kFixedStepSeconds);
}

void CameraRotateGesture::Start() { SetEnabled(!AppObject::isGyroFlg()); }

void CameraRotateGesture::Update() {
    Engine& engine = Engine::Current();
    const Input& input = engine.GetInput();
    if (input.TouchCount() == 0) return;
    const Touch& touch = input.GetTouch(0);
    if (touch.phase != TouchPhase::Moved) return;
    const float dx = touch.deltaPosition.x;
    const float dy = touch.deltaPosition.y;
    const float dt = DragStepSeconds(engine.GetClock());

    Transform& transform = GetTransform();
    transform.Rotate(glm::vec3(dy * kDegreesPerPixelSecond * dt, -dx * kDegreesPerPixelSecond * dt, 0.0f), Space::Self);
    const glm::vec3 angles = transform.GetEulerAngles();
    const float heading = isYAxisRotate(angles.x, angles.y, preAngleY) ? angles.y : preAngleY;
    // Turning a pitched camera about its own axes brings in roll, so roll is written back as zero
    // to keep the horizon level.
    transform.SetEulerAngles(glm::vec3(angles.x, heading, 0.0f));
    preAngleY = transform.GetEulerAngles().y;
}

}  // namespace vr360
