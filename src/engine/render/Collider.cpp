/*
 * Finds where a world-space ray meets box and sphere colliders. The physics functions walk the
 * current scene, ask each active collider for its distance, and sort the hits. Both shape tests
 * count distance in units of the ray's direction, so that direction must have unit length for
 * distances to be world distances and comparable between colliders.
 */
#include "engine/render/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {

std::optional<float> BoxCollider::Raycast(const Ray& worldRay, float maxDistance) const {
    // Slab test in the object's frame; distances are measured back in the world.
    const Transform& t = GetTransform();
    const glm::vec3 origin = t.InverseTransformPoint(worldRay.origin);
    const glm::vec3 through = t.InverseTransformPoint(worldRay.origin + worldRay.direction);
    const glm::vec3 dir = through - origin;
    const glm::vec3 lo = center - size * 0.5f, hi = center + size * 0.5f;
    // Starting at 0 ignores what lies behind the ray, and a ray that starts inside the box hits at
    // 0.
    float tMin = 0.0f, tMax = std::numeric_limits<float>::infinity();
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to this pair of faces can't cross them: it misses when it starts outside
        // them, otherwise this axis sets no limit.
        if (std::abs(dir[a]) < 1e-9f) {
            if (origin[a] < lo[a] || origin[a] > hi[a]) return std::nullopt;
            continue;
        }
        // Entry and exit for this axis. A unit box at scale 2, seen from 5 units away, has local
        // origin z -2.5 and dir 0.5, so t0 is 4 and t1 is 6, both in world units.
        float t0 = (lo[a] - origin[a]) / dir[a], t1 = (hi[a] - origin[a]) / dir[a];
        if (t0 > t1) std::swap(t0, t1);
        tMin = std::max(tMin, t0);
        tMax = std::min(tMax, t1);
        if (tMin > tMax) return std::nullopt;
    }
    // `dir` is the world unit direction mapped into local space, so t is a world distance.
    if (tMin > maxDistance) return std::nullopt;
    return tMin;
}

std::optional<float> SphereCollider::Raycast(const Ray& worldRay, float maxDistance) const {
    const Transform& t = GetTransform();
    const glm::vec3 scale = glm::abs(t.GetLossyScale());
    const glm::vec3 c = t.TransformPoint(center);
    // The largest axis scale is used, so the shape stays a sphere under uneven scaling.
    const float r = radius * std::max({scale.x, scale.y, scale.z});
    const glm::vec3 oc = worldRay.origin - c;
    const float b = glm::dot(oc, worldRay.direction);
    const float cc = glm::dot(oc, oc) - r * r;
    // Quarter discriminant of the quadratic for a unit direction. With radius 0.5 seen head-on
    // from 5 away, b is -5, cc 24.75 and disc 0.25, so the near hit is at 4.5.
    const float disc = b * b - cc;
    if (disc < 0.0f) return std::nullopt;
    const float root = std::sqrt(disc);
    float distance = -b - root;
    if (distance < 0.0f) distance = -b + root;  // the ray starts inside
    if (distance < 0.0f || distance > maxDistance) return std::nullopt;
    return distance;
}

namespace Physics {

std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance) {
    std::vector<RaycastHit> hits;
    if (!Engine::HasCurrent()) return hits;
    for (Collider* collider : Engine::Current().GetScene().FindComponents<Collider>()) {
        if (!collider->IsActiveAndEnabled()) continue;
        if (auto distance = collider->Raycast(ray, maxDistance)) {
            hits.push_back({collider, ray.GetPoint(*distance), *distance});
        }
    }
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) {
    std::vector<RaycastHit> hits = RaycastAll(ray, maxDistance);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

}  // namespace Physics
}  // namespace vr360
