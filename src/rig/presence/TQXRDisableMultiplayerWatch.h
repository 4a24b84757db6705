#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

// On the watch of each avatar copy: once the room is joined, a watch whose parent's transform
// this client does not own loses its box collider, so only the wearer can touch it.
class TQXRDisableMultiplayerWatch : public engine::Component {
protected:
    void Start() override;

private:
    engine::Routine<> DisableRemoteWatch();
};
