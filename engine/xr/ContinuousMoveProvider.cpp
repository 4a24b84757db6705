/*
 * Turns stick input into one rig motion per update: the summed sticks give a horizontal step
 * relative to the head, the fall adds a downward part, and both go to the mediator in a single
 * MoveRig call. The fall speed is the state carried from one update to the next.
 */
#include "engine/xr/ContinuousMoveProvider.h"

#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/xr/Camera.h"
#include "engine/xr/InputAction.h"
#include "engine/xr/LocomotionMediator.h"
#include "engine/xr/XROrigin.h"

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

namespace engine::xr {
namespace {

constexpr float GRAVITY = 9.81f;

}  // namespace

void ContinuousMoveProvider::Update() {
    if (!mediator) return;
    glm::vec2 stick{0.0f};
    for (const auto& reference : moveInputs) {
        if (InputAction* action = ActionOf(reference)) stick += action->ReadVector2();
    }
    // Several sticks add up, so the sum is cut back to length 1: (1, 1) becomes about (0.71,
    // 0.71). Shorter deflections stay as they are and walk more slowly.
    if (glm::length(stick) > 1.0f) stick = glm::normalize(stick);
    const float delta = static_cast<float>(GetWorld().Time().deltaTime);
    glm::vec3 motion{0.0f};
    if (stick != glm::vec2(0.0f) && mediator->xrOrigin && mediator->xrOrigin->camera) {
        const Transform& head = mediator->xrOrigin->camera->GetTransform();
        glm::vec3 forward = head.Forward();
        forward.y = 0.0f;
        // Looking straight down, the head's up gives the heading.
        if (glm::length(forward) < 1e-4f) forward = glm::vec3(head.Up().x, 0.0f, head.Up().z);
        if (glm::length(forward) > 1e-4f) {
            forward = glm::normalize(forward);
            // The heading turned a quarter about the vertical: forward (0, 0, 1) gives right (1,
            // 0, 0).
            const glm::vec3 right{forward.z, 0.0f, -forward.x};
            motion = (forward * stick.y + right * stick.x) * moveSpeed * delta;
        }
    }
    auto* character = mediator->characterController.Get();
    if (useGravity && character != nullptr) {
        // The speed grows before it is applied: a first airborne frame of 0.02 s gives a speed of
        // 0.1962 and a drop of about 0.0039.
        fallSpeed = character->IsGrounded() ? 0.0f : fallSpeed + GRAVITY * delta;
        motion.y -= fallSpeed * delta;
    }
    if (motion != glm::vec3(0.0f)) mediator->MoveRig(motion);
}

void ContinuousMoveProvider::DescribeState(nlohmann::json& state) const {
    state["moveSpeed"] = moveSpeed;
}

}  // namespace engine::xr
