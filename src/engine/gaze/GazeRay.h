#pragma once
// The gaze kit's ray query against the scene's colliders.
//
// Threads: main thread only. Returned refs are weak; the object may go later in the frame.

#include <optional>

#include <glm/vec3.hpp>

#include "engine/scene/Object.h"

namespace vr360 {

class Scene;

struct GazeHit {
    ObjectRef object;  // the object whose collider was hit
    float distance = 0.0f;
    glm::vec3 point{0.0f};
};

// The nearest collider of an active object hit by the ray from `origin` along `direction`
// (need not be normalised) within `maxDistance`; none when nothing is hit.
std::optional<GazeHit> RaycastForGaze(const Scene& scene, const glm::vec3& origin, const glm::vec3& direction,
                                      float maxDistance);

}  // namespace vr360
