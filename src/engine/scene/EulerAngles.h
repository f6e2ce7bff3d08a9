#pragma once
// The engine's rotation convention.
//
// Left-handed frame, y up, z forward, x right. An orientation with Euler angles (x, y, z) in
// degrees is reached by turning z about the forward axis, then x about the right axis, then y
// about the up axis, all axes those of the parent: q = Ry * Rx * Rz. A positive y turns the view
// to the right (forward +z towards +x); a positive x tilts it down (forward towards -y).
//
// Reading angles back gives x in [0, 90] or [270, 360) (the pitch), y and z in [0, 360).
// At the poles (x = 90 or 270) the split between y and z is not unique; z is then reported as 0.
//
// Pure functions; any thread.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace vr360 {

glm::quat QuatFromEulerDegrees(const glm::vec3& eulerDegrees);
glm::vec3 EulerDegreesFromQuat(const glm::quat& rotation);

// Wraps an angle in degrees into [0, 360).
float WrapDegrees360(float degrees);

}  // namespace vr360
