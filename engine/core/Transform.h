#pragma once

#include "engine/core/Forward.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace engine {

// Position, rotation and scale of a scene object relative to its parent. World values are derived
// through the parent chain on each read, so a parent's move is seen at once by its children.
class Transform {
public:
    explicit Transform(SceneObject& owner) : owner(owner) {}

    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};

    glm::vec3 Position() const;
    glm::quat Rotation() const;
    // The product of the scales along the chain; exact only without rotated non-uniform parents.
    glm::vec3 LossyScale() const;
    void SetPosition(const glm::vec3& world);
    void SetRotation(const glm::quat& world);

    glm::mat4 LocalToWorldMatrix() const;
    // LocalToWorldMatrix() and Rotation() from one walk up the parents, each exactly as those give
    // it: for a reader that needs both of many objects each frame.
    struct Placement {
        glm::mat4 toWorld;
        glm::quat rotation;
    };
    Placement WorldPlacement() const;
    glm::mat4 WorldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const;

    glm::vec3 Forward() const { return Rotation() * glm::vec3(0.0f, 0.0f, 1.0f); }
    glm::vec3 Right() const { return Rotation() * glm::vec3(1.0f, 0.0f, 0.0f); }
    glm::vec3 Up() const { return Rotation() * glm::vec3(0.0f, 1.0f, 0.0f); }

    SceneObject& Owner() const { return owner; }

private:
    glm::mat4 LocalMatrix() const;
    const Transform* ParentTransform() const;

    SceneObject& owner;
};

}  // namespace engine
