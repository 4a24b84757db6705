#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/xr/Forward.h"
#include "engine/xr/InputActionReference.h"

#include <vector>

namespace engine::xr {

// Smooth movement: the sticks of its move actions walk the rig along the head's heading
// (forward and sideways on the floor) at `moveSpeed`, through the character controller, with
// gravity pulling it down while it does not stand on anything. A disabled action moves nothing.
class ContinuousMoveProvider : public Component {
public:
    Handle<LocomotionMediator> mediator;
    std::vector<InputActionReferencePtr> moveInputs;
    float moveSpeed = 2.0f;
    bool useGravity = true;

    void DescribeState(nlohmann::json& state) const override;

protected:
    void Update() override;

private:
    float fallSpeed = 0.0f;
};

}  // namespace engine::xr
