/*
 * Derives world values from the local ones by recursing to the root on every call; nothing is
 * cached, so a read costs one step per ancestor. Points go through the full matrix, scale
 * included, while directions are turned by the rotation alone. The setters convert a world value
 * into the parent's space and store only the local result.
 */
#include "engine/core/Transform.h"

#include "engine/core/SceneObject.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

const Transform* Transform::ParentTransform() const {
    const SceneObject* parent = owner.Parent();
    return parent ? &parent->transform : nullptr;
}

// Scale acts first, then rotation, then translation: unrotated, with scale 2 and position (5, 0,
// 0), the local point (1, 0, 0) lands at (7, 0, 0).
glm::mat4 Transform::LocalMatrix() const {
    glm::mat4 matrix = glm::translate(glm::mat4(1.0f), localPosition);
    matrix *= glm::mat4_cast(localRotation);
    return glm::scale(matrix, localScale);
}

glm::mat4 Transform::LocalToWorldMatrix() const {
    const Transform* parent = ParentTransform();
    return parent ? parent->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
}

Transform::Placement Transform::WorldPlacement() const {
    const Transform* parent = ParentTransform();
    if (!parent) return {LocalMatrix(), localRotation};
    const Placement above = parent->WorldPlacement();
    return {above.toWorld * LocalMatrix(), above.rotation * localRotation};
}

glm::mat4 Transform::WorldToLocalMatrix() const {
    return glm::inverse(LocalToWorldMatrix());
}

glm::vec3 Transform::Position() const {
    const Transform* parent = ParentTransform();
    return parent ? parent->TransformPoint(localPosition) : localPosition;
}

glm::quat Transform::Rotation() const {
    const Transform* parent = ParentTransform();
    return parent ? parent->Rotation() * localRotation : localRotation;
}

glm::vec3 Transform::LossyScale() const {
    const Transform* parent = ParentTransform();
    return parent ? parent->LossyScale() * localScale : localScale;
}

void Transform::SetPosition(const glm::vec3& world) {
    const Transform* parent = ParentTransform();
    // Needs an invertible parent matrix, so no scale along the parent chain may be zero.
    localPosition = parent ? parent->InverseTransformPoint(world) : world;
}

void Transform::SetRotation(const glm::quat& world) {
    const Transform* parent = ParentTransform();
    // World is parent times local, so the inverse goes on the left; quaternion products do not
    // commute.
    localRotation = parent ? glm::normalize(glm::inverse(parent->Rotation()) * world) : world;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(LocalToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(WorldToLocalMatrix() * glm::vec4(world, 1.0f));
}

glm::vec3 Transform::TransformDirection(const glm::vec3& local) const {
    return Rotation() * local;
}

}  // namespace engine
