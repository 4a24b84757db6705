/*
 * Sums the sideways input of its actions each frame and turns the rig by a fixed step, gated by
 * re-arming and a minimum interval.
 */
#include "engine/xr/SnapTurnProvider.h"

#include "engine/core/World.h"
#include "engine/xr/InputAction.h"
#include "engine/xr/LocomotionMediator.h"

#include <cmath>

namespace engine::xr {

void SnapTurnProvider::Update() {
    if (!mediator) return;
    float stick = 0.0f;
    for (const auto& reference : turnInputs) {
        if (InputAction* action = ActionOf(reference)) stick += action->ReadVector2().x;
    }
    if (std::abs(stick) < 0.5f) {
        armed = true;
        return;
    }
    const double now = GetWorld().Time().time;
    // Waiting out the interval leaves `armed` set: after a turn at 10.0 s, a stick recentred and
    // pushed at 10.3 s and held turns at 10.5 s with the default debounce.
    if (!armed || now - lastTurn < debounceTime) return;
    armed = false;
    lastTurn = now;
    mediator->TurnRig(stick > 0.0f ? turnAmount : -turnAmount);
}

}  // namespace engine::xr
