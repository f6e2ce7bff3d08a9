#pragma once
// Transform: the placement of a scene object relative to its parent (local) and to the scene
// (world). Position, rotation (a quaternion, with Euler access in the engine's convention, see
// EulerAngles.h) and scale. World values are computed through the parent chain when asked.
//
// Threads: main thread only. A transform lives inside its SceneObject and dies with it.

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace vr360 {

class SceneObject;

enum class Space { Self, World };

class Transform {
public:
    explicit Transform(SceneObject* owner) : mOwner(owner) {}

    SceneObject* GetSceneObject() const { return mOwner; }
    Transform* GetParent() const;

    // Local placement.
    const glm::vec3& GetLocalPosition() const { return mLocalPosition; }
    void SetLocalPosition(const glm::vec3& position) { mLocalPosition = position; }
    const glm::quat& GetLocalRotation() const { return mLocalRotation; }
    void SetLocalRotation(const glm::quat& rotation) { mLocalRotation = glm::normalize(rotation); }
    glm::vec3 GetLocalEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& eulerDegrees);
    const glm::vec3& GetLocalScale() const { return mLocalScale; }
    void SetLocalScale(const glm::vec3& scale) { mLocalScale = scale; }

    // World placement.
    glm::vec3 GetPosition() const;
    void SetPosition(const glm::vec3& worldPosition);
    glm::quat GetRotation() const;
    void SetRotation(const glm::quat& worldRotation);
    glm::vec3 GetEulerAngles() const;
    void SetEulerAngles(const glm::vec3& worldEulerDegrees);
    glm::vec3 GetLossyScale() const;

    // Turns by Euler angles about the object's own axes (Self) or the scene's axes (World).
    void Rotate(const glm::vec3& eulerDegrees, Space space = Space::Self);
    // Turns by `degrees` about `axis`, given in the object's own frame (Self) or the scene's.
    void Rotate(const glm::vec3& axis, float degrees, Space space = Space::Self);

    glm::vec3 Forward() const;  // world +z of this object
    glm::vec3 Right() const;    // world +x
    glm::vec3 Up() const;       // world +y

    glm::mat4 LocalMatrix() const;
    glm::mat4 LocalToWorldMatrix() const;
    glm::mat4 WorldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& localPoint) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& worldPoint) const;
    glm::vec3 TransformDirection(const glm::vec3& localDirection) const;

    // Copies placement (not the owner); used when cloning templates.
    void CopyPlacementFrom(const Transform& other);

private:
    SceneObject* mOwner;
    glm::vec3 mLocalPosition{0.0f};
    glm::quat mLocalRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 mLocalScale{1.0f};
};

}  // namespace vr360
