/*
 * Moves, turns and teleports the rig through the transform that Body picks on each call. Turns go
 * about the head, because the head can stand away from the body's own position. TeleportRig builds
 * on this: it turns first through TurnRig, then measures the head and shifts the body by what is
 * left.
 */
#include "engine/xr/LocomotionMediator.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/CharacterController.h"
#include "engine/xr/Camera.h"
#include "engine/xr/XROrigin.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace engine::xr {

Transform* LocomotionMediator::Body() const {
    if (characterController) return &characterController->GetTransform();
    if (xrOrigin) return &xrOrigin->GetTransform();
    return nullptr;
}

void LocomotionMediator::MoveRig(const glm::vec3& motion) {
    // The dot product is finite only if all three components are, so one test covers them. It also
    // drops motions so large that their squares overflow.
    if (!std::isfinite(glm::dot(motion, motion))) return;
    if (characterController) {
        characterController->Move(motion);
    } else if (Transform* body = Body()) {
        body->SetPosition(body->Position() + motion);
    }
}

void LocomotionMediator::TurnRig(float degrees) {
    Transform* body = Body();
    if (body == nullptr || !std::isfinite(degrees)) return;
    glm::vec3 pivot = xrOrigin && xrOrigin->camera ? xrOrigin->camera->GetTransform().Position()
                                                   : body->Position();
    glm::quat turn = glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f));
    // Rotates the offset from head to body, so a head carried by the body keeps its place. With
    // the head at (1, 0, 0) and the body at the origin, a turn of 90 degrees puts the body at (1,
    // 0, 1).
    body->SetPosition(pivot + turn * (body->Position() - pivot));
    body->SetRotation(glm::normalize(turn * body->Rotation()));
}

void LocomotionMediator::TeleportRig(const glm::vec3& floorPoint,
                                     std::optional<glm::vec3> forward) {
    Transform* body = Body();
    if (body == nullptr || !xrOrigin || !xrOrigin->camera) return;
    if (!std::isfinite(glm::dot(floorPoint, floorPoint))) return;
    if (forward) {
        glm::vec3 head = xrOrigin->camera->GetTransform().Forward();
        glm::vec3 wanted = *forward;
        head.y = 0.0f;
        wanted.y = 0.0f;
        // A direction that is almost vertical has no heading, so the turn is skipped and only the
        // position changes.
        if (glm::length(head) > 1e-4f && glm::length(wanted) > 1e-4f) {
            head = glm::normalize(head);
            wanted = glm::normalize(wanted);
            // The signed angle about the vertical, in the sense TurnRig uses: from head (0, 0, 1)
            // to wanted (1, 0, 0) it is atan2(1, 0), or +90 degrees.
            float angle = std::atan2(head.z * wanted.x - head.x * wanted.z, glm::dot(head, wanted));
            TurnRig(glm::degrees(angle));
        }
    }
    const glm::vec3 head = xrOrigin->camera->GetTransform().Position();
    // The head decides x and z, but the origin decides the height: with the origin at y 0 and a
    // floor point at y 2, the body rises by 2 however tall the user stands.
    const float floor = xrOrigin->GetTransform().Position().y;
    body->SetPosition(body->Position() + glm::vec3(floorPoint.x - head.x, floorPoint.y - floor,
                                                   floorPoint.z - head.z));
}

}  // namespace engine::xr
