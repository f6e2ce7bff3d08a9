#include "engine/scene/EulerAngles.h"

#include <cmath>

#include <glm/gtc/matrix_access.hpp>
#include <glm/mat3x3.hpp>

namespace vr360 {

float WrapDegrees360(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f) wrapped += 360.0f;
    if (wrapped >= 360.0f) wrapped -= 360.0f;  // fmod of a tiny negative can round up to 360
    return wrapped;
}

glm::quat QuatFromEulerDegrees(const glm::vec3& eulerDegrees) {
    const glm::vec3 r = glm::radians(eulerDegrees);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

glm::vec3 EulerDegreesFromQuat(const glm::quat& rotation) {
    // m[col][row]: with R = Ry Rx Rz, R(1,2) = -sin x, R(0,2) = sin y cos x, R(2,2) = cos y cos x,
    // R(1,0) = cos x sin z, R(1,1) = cos x cos z.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    auto at = [&](int row, int col) { return m[col][row]; };
    const float sinX = glm::clamp(-at(1, 2), -1.0f, 1.0f);
    float x, y, z;
    if (std::fabs(sinX) < 0.9999995f) {
        x = std::asin(sinX);
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {
        // Looking straight down or up: fold the roll into the heading.
        x = sinX > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-at(2, 0), at(0, 0));
        z = 0.0f;
    }
    return {WrapDegrees360(glm::degrees(x)), WrapDegrees360(glm::degrees(y)), WrapDegrees360(glm::degrees(z))};
}

}  // namespace vr360
