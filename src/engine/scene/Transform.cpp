/*
 * Converts between local and world placement by walking the parent chain through the owning
 * objects. Only local values are stored, so moving a parent shows in its descendants at the next
 * query, with no cache to refresh. World setters work backwards: they take the parent's placement
 * out of the given value and store the remainder as local.
 */
#include "engine/scene/Transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/EulerAngles.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {

Transform* Transform::GetParent() const {
    SceneObject* parent = mOwner ? mOwner->GetParent() : nullptr;
    return parent ? &parent->GetTransform() : nullptr;
}

glm::vec3 Transform::GetLocalEulerAngles() const { return EulerDegreesFromQuat(mLocalRotation); }
void Transform::SetLocalEulerAngles(const glm::vec3& eulerDegrees) {
    mLocalRotation = QuatFromEulerDegrees(eulerDegrees);
}

glm::vec3 Transform::GetPosition() const {
    const Transform* parent = GetParent();
    return parent ? glm::vec3(parent->LocalToWorldMatrix() * glm::vec4(mLocalPosition, 1.0f)) : mLocalPosition;
}

void Transform::SetPosition(const glm::vec3& worldPosition) {
    const Transform* parent = GetParent();
    mLocalPosition = parent ? parent->InverseTransformPoint(worldPosition) : worldPosition;
}

glm::quat Transform::GetRotation() const {
    const Transform* parent = GetParent();
    return parent ? glm::normalize(parent->GetRotation() * mLocalRotation) : mLocalRotation;
}

void Transform::SetRotation(const glm::quat& worldRotation) {
    const Transform* parent = GetParent();
    // The inverse of the parent's rotation goes on the left because GetRotation multiplies parent
    // by local. With the parent at 30 degrees and a wanted 90 about the same axis, 60 is stored.
    mLocalRotation = glm::normalize(parent ? glm::inverse(parent->GetRotation()) * worldRotation : worldRotation);
}

glm::vec3 Transform::GetEulerAngles() const { return EulerDegreesFromQuat(GetRotation()); }
void Transform::SetEulerAngles(const glm::vec3& worldEulerDegrees) {
    SetRotation(QuatFromEulerDegrees(worldEulerDegrees));
}

glm::vec3 Transform::GetLossyScale() const {
    const Transform* parent = GetParent();
    // Scales multiply axis by axis and ignore rotation. A child turned 90 degrees about z under a
    // parent scaled (2, 1, 1) still reports (2, 1, 1), though its own y axis is the stretched one.
    return parent ? parent->GetLossyScale() * mLocalScale : mLocalScale;
}

void Transform::Rotate(const glm::vec3& eulerDegrees, Space space) {
    const glm::quat turn = QuatFromEulerDegrees(eulerDegrees);
    if (space == Space::Self) {
        // A turn on the right acts in the object's own frame; on the left, as below, it acts about
        // the scene's axes.
        mLocalRotation = glm::normalize(mLocalRotation * turn);
    } else {
        SetRotation(turn * GetRotation());
    }
}

void Transform::Rotate(const glm::vec3& axis, float degrees, Space space) {
    // The axis may have any length except zero, which cannot be normalized.
    const glm::quat turn = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    if (space == Space::Self) {
        mLocalRotation = glm::normalize(mLocalRotation * turn);
    } else {
        SetRotation(turn * GetRotation());
    }
}

glm::vec3 Transform::Forward() const { return GetRotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::Right() const { return GetRotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::Up() const { return GetRotation() * glm::vec3(0, 1, 0); }

// Points are scaled, then rotated, then moved: with scale 2, no rotation and position (5, 0, 0),
// the point (1, 0, 0) lands at (7, 0, 0).
glm::mat4 Transform::LocalMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), mLocalPosition);
    m *= glm::mat4_cast(mLocalRotation);
    return glm::scale(m, mLocalScale);
}

glm::mat4 Transform::LocalToWorldMatrix() const {
    const Transform* parent = GetParent();
    return parent ? parent->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
}

glm::mat4 Transform::WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

glm::vec3 Transform::TransformPoint(const glm::vec3& localPoint) const {
    return glm::vec3(LocalToWorldMatrix() * glm::vec4(localPoint, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& worldPoint) const {
    return glm::vec3(WorldToLocalMatrix() * glm::vec4(worldPoint, 1.0f));
}

// Applies rotation only, so position and scale have no effect and the vector keeps its length.
glm::vec3 Transform::TransformDirection(const glm::vec3& localDirection) const {
    return GetRotation() * localDirection;
}

// Only local values are copied, so the world placement differs when the two parents do.
void Transform::CopyPlacementFrom(const Transform& other) {
    mLocalPosition = other.mLocalPosition;
    mLocalRotation = other.mLocalRotation;
    mLocalScale = other.mLocalScale;
}

}  // namespace vr360
