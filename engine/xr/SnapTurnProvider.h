#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/xr/Forward.h"
#include "engine/xr/InputActionReference.h"

#include <vector>

namespace engine::xr {

// Snap turn: a stick pushed sideways past half way turns the rig about the head by
// `turnAmount` degrees once; the stick must come back before the next turn, and turns are at
// least `debounceTime` seconds apart.
class SnapTurnProvider : public Component {
public:
    Handle<LocomotionMediator> mediator;
    std::vector<InputActionReferencePtr> turnInputs;
    float turnAmount = 45.0f;
    float debounceTime = 0.5f;

protected:
    void Update() override;

private:
    bool armed = true;
    double lastTurn = -1.0e9;
};

}  // namespace engine::xr
