/*
 * Keeps the capsule's sizes valid and passes movement on to the world's PhysicsWorld. Setters
 * raise the shape version, which makes the next collider sync rebuild the capsule. Move stores the
 * flags that IsGrounded reads until the next Move.
 */
#include "engine/physics/CharacterController.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine::physics {

// The rig sizes its capsule to the head every frame; only a real change rebuilds the shape.
void CharacterController::SetHeight(float value) {
    // Clamped before comparing, so asking again for a height below the diameter rebuilds nothing.
    const float next = std::max(value, 2.0f * radius);
    if (next == height) return;
    height = next;
    ShapeChanged();
}

void CharacterController::SetRadius(float value) {
    radius = std::max(value, 0.001f);
    // A radius of 1.5 lifts a height of 2 to 3; shrinking the radius later doesn't lower it again.
    height = std::max(height, 2.0f * radius);
    ShapeChanged();
}

void CharacterController::SetCenter(const glm::vec3& value) {
    if (value == center) return;
    center = value;
    ShapeChanged();
}

unsigned CharacterController::Move(const glm::vec3& motion) {
    PhysicsWorld* physics = PhysicsWorld::For(GetWorld());
    // Without physics the motion is applied in full, and the character counts as not grounded.
    if (physics == nullptr || !IsActiveAndEnabled()) {
        GetTransform().SetPosition(GetTransform().Position() + motion);
        lastFlags = collision_flags::NONE;
        return lastFlags;
    }
    lastFlags = physics->MoveCharacter(*this, motion);
    return lastFlags;
}

void CharacterController::DescribeState(nlohmann::json& state) const {
    state["height"] = height;
    state["radius"] = radius;
    state["center"] = {center.x, center.y, center.z};
    state["skinWidth"] = skinWidth;
    state["grounded"] = IsGrounded();
}

}  // namespace engine::physics
