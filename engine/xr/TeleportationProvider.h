#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/xr/Forward.h"

#include <glm/vec3.hpp>

#include <optional>

namespace engine::xr {

struct TeleportRequest {
    // The floor point the user lands on.
    glm::vec3 destinationPosition{0.0f};
    // The heading to face on arrival; none keeps the current one.
    std::optional<glm::vec3> destinationForward;
};

// Carries out teleport requests of the teleport targets on the next update of its own, while
// it is enabled (its locomotion object active).
class TeleportationProvider : public Component {
public:
    Handle<LocomotionMediator> mediator;

    // A later request in the same frame replaces an earlier one.
    void QueueTeleportRequest(const TeleportRequest& request);
    std::optional<glm::vec3> LastDestination() const { return lastDestination; }

    void DescribeState(nlohmann::json& state) const override;

protected:
    void Update() override;
    void OnDisable() override { pending.reset(); }

private:
    std::optional<TeleportRequest> pending;
    std::optional<glm::vec3> lastDestination;
};

}  // namespace engine::xr
