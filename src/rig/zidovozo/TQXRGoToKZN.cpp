/*
 * Hides the button without the permission, or else links its transport player to the first active
 * destination that the world returns. The permission static must be set before this object wakes.
 * With no active destination, transportOutput keeps its earlier value.
 */
#include "src/rig/zidovozo/TQXRGoToKZN.h"

#include "src/rig/player/ORVELTransportOutput.h"
#include "src/rig/player/ORVELTransportPlayer.h"
#include "src/rig/zidovozo/TQXRZidoVozoPermission.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

void TQXRGoToKZN::Awake() {
    if (!TQXRZidoVozoPermission::_hasPermission) {
        Owner().SetActive(false);
        return;
    }
    auto* transport = Owner().GetComponent<ORVELTransportPlayer>();
    if (!transport) {
        engine::log::Warning("TQXRGoToKZN: the button has no transport player");
        return;
    }
    for (ORVELTransportOutput* output : GetWorld().FindAll<ORVELTransportOutput>()) {
        if (!output->IsActiveAndEnabled()) continue;
        transport->transportOutput = output;
        return;
    }
}
