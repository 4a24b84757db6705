#pragma once

#include "engine/core/Handle.h"
#include "engine/xr/Forward.h"

namespace engine::xr {

// What a hover or select event tells its listeners.
struct InteractionEventArgs {
    Handle<XRInteractor> interactorObject;
    Handle<XRBaseInteractable> interactableObject;
    // True when the interaction ended because the interactable was disabled or deactivated.
    bool isCanceled = false;
};

}  // namespace engine::xr
