#pragma once
// Colliders for ray hits: BoxCollider and SphereCollider, in the local frame of their object
// (so they move, turn and scale with it), and Physics::Raycast, the nearest hit along a ray.
// Taps and gaze find their 3D buttons this way.
//
// Threads: main thread only. Colliders are components, owned by their scene object; a hit's
// pointers are valid only during the current call.

#include <limits>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/Camera.h"
#include "engine/scene/Component.h"

namespace vr360 {

class Collider : public Component {
public:
    // The distance along the ray to the first point of this collider, none when missed.
    virtual std::optional<float> Raycast(const Ray& worldRay, float maxDistance) const = 0;
};

class BoxCollider : public Collider {
    VR360_CLONEABLE(BoxCollider)
public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    std::optional<float> Raycast(const Ray& worldRay, float maxDistance) const override;
};

class SphereCollider : public Collider {
    VR360_CLONEABLE(SphereCollider)
public:
    glm::vec3 center{0.0f};
    float radius = 0.5f;
    std::optional<float> Raycast(const Ray& worldRay, float maxDistance) const override;
};

struct RaycastHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    float distance = 0.0f;
};

namespace Physics {
// The nearest hit among the active, enabled colliders of the current scene.
std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity());
// Every hit, nearest first.
std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity());
}  // namespace Physics

}  // namespace vr360
