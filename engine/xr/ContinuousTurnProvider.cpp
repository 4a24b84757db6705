/*
 * Adds up the sideways readings of the turn actions, limits the sum to one full deflection and
 * hands the mediator the angle for this frame.
 */
#include "engine/xr/ContinuousTurnProvider.h"

#include "engine/core/World.h"
#include "engine/xr/InputAction.h"
#include "engine/xr/LocomotionMediator.h"

#include <algorithm>

namespace engine::xr {

void ContinuousTurnProvider::Update() {
    if (!mediator) return;
    float stick = 0.0f;
    for (const auto& reference : turnInputs) {
        if (InputAction* action = ActionOf(reference)) stick += action->ReadVector2().x;
    }
    stick = std::clamp(stick, -1.0f, 1.0f);
    if (stick == 0.0f) return;
    // Half a deflection at 60 degrees per second over 0.02 s turns the rig by 0.6 degrees.
    mediator->TurnRig(stick * turnSpeed * static_cast<float>(GetWorld().Time().deltaTime));
}

}  // namespace engine::xr
