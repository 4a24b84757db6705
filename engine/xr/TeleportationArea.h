#pragma once

#include "engine/core/Handle.h"
#include "engine/xr/Forward.h"
#include "engine/xr/XRBaseInteractable.h"

namespace engine::xr {

// A floor that a teleport ray may aim at: the end of a selection (the aim released over it)
// teleports the user to the point the ray hit, keeping the heading. A canceled selection (the
// ray switched off) does not teleport.
class TeleportationArea : public XRBaseInteractable {
public:
    Handle<TeleportationProvider> teleportationProvider;

protected:
    void Awake() override;
};

}  // namespace engine::xr
