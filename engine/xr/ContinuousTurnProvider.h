#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/xr/Forward.h"
#include "engine/xr/InputActionReference.h"

#include <vector>

namespace engine::xr {

// Smooth turn: the sideways stick of its turn actions turns the rig about the head at
// `turnSpeed` degrees per second. A disabled action turns nothing.
class ContinuousTurnProvider : public Component {
public:
    Handle<LocomotionMediator> mediator;
    std::vector<InputActionReferencePtr> turnInputs;
    float turnSpeed = 60.0f;

protected:
    void Update() override;
};

}  // namespace engine::xr
