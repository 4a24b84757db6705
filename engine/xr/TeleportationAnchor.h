#pragma once

#include "engine/core/Handle.h"
#include "engine/xr/Forward.h"
#include "engine/xr/XRBaseInteractable.h"

namespace engine::xr {

// A marked teleport spot: the end of a selection teleports the user onto the anchor's own
// position, facing its forward direction. A canceled selection does not teleport.
class TeleportationAnchor : public XRBaseInteractable {
public:
    Handle<TeleportationProvider> teleportationProvider;

protected:
    void Awake() override;
};

}  // namespace engine::xr
