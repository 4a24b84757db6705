/*
 * Holds at most one request between QueueTeleportRequest and the next Update, which passes it to
 * the mediator.
 */
#include "engine/xr/TeleportationProvider.h"

#include "engine/xr/LocomotionMediator.h"

#include <nlohmann/json.hpp>

namespace engine::xr {

void TeleportationProvider::QueueTeleportRequest(const TeleportRequest& request) {
    // Dropped rather than kept, so enabling the provider later does not set off an old teleport.
    if (!IsActiveAndEnabled()) return;
    pending = request;
}

void TeleportationProvider::Update() {
    if (!pending) return;
    TeleportRequest request = *pending;
    // Cleared before the mediator check: a request without a mediator is lost, not retried each
    // frame, and `lastDestination` stays unchanged.
    pending.reset();
    if (!mediator) return;
    mediator->TeleportRig(request.destinationPosition, request.destinationForward);
    lastDestination = request.destinationPosition;
}

void TeleportationProvider::DescribeState(nlohmann::json& state) const {
    state["pending"] = pending.has_value();
    if (lastDestination)
        state["lastDestination"] = {lastDestination->x, lastDestination->y, lastDestination->z};
}

}  // namespace engine::xr
