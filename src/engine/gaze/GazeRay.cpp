/*
 * Wraps the physics ray cast for the gaze kit, turning the collider hit into a reference to its
 * scene object.
 */
#include "engine/gaze/GazeRay.h"

#include <glm/geometric.hpp>

#include "engine/render/Collider.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {

std::optional<GazeHit> RaycastForGaze(const Scene&, const glm::vec3& origin, const glm::vec3& direction,
                                      float maxDistance) {
    // Normalising a zero vector would divide by zero and send NaNs into the ray cast.
    if (glm::length(direction) <= 0.0f) return std::nullopt;
    const Ray ray{origin, glm::normalize(direction)};
    const auto hit = Physics::Raycast(ray, maxDistance);
    if (!hit || !hit->collider) return std::nullopt;
    return GazeHit{ObjectRef(hit->collider->GetSceneObject()), hit->distance, hit->point};
}

}  // namespace vr360
