#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/physics/Forward.h"
#include "engine/xr/Forward.h"

#include <glm/vec3.hpp>

#include <optional>

namespace engine::xr {

// The locomotion object: it owns all locomotion of the rig, and its providers (teleport, move,
// turn, snap turn) sit on its object, so switching the object off stops every kind at once. It
// moves the rig's body, the object with the character controller above the XR origin (the
// origin itself when there is no controller).
class LocomotionMediator : public Component {
public:
    Handle<XROrigin> xrOrigin;
    Handle<physics::CharacterController> characterController;

    // Walks the body through the scene by `motion` (world), stopped by what the capsule meets.
    void MoveRig(const glm::vec3& motion);
    // Turns the body about the vertical axis through the head.
    void TurnRig(float degrees);
    // Puts the body so that the head stands above `floorPoint` with the floor at its height,
    // turned to face `forward` when given.
    void TeleportRig(const glm::vec3& floorPoint, std::optional<glm::vec3> forward);

private:
    Transform* Body() const;
};

}  // namespace engine::xr
