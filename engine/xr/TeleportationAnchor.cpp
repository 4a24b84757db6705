/*
 * Subscribes to its own selection exit and turns it into a teleport request.
 */
#include "engine/xr/TeleportationAnchor.h"

#include "engine/core/SceneObject.h"
#include "engine/xr/TeleportationProvider.h"

namespace engine::xr {

void TeleportationAnchor::Awake() {
    Handle<TeleportationAnchor> self(this);
    selectExited.AddListener(
        [self](const InteractionEventArgs& args) {
            if (!self || args.isCanceled || !self->teleportationProvider) return;
            // The pose is read when the selection ends, so an anchor that has moved since Awake
            // sends the user to its present place.
            const Transform& anchor = self->GetTransform();
            self->teleportationProvider->QueueTeleportRequest(
                {anchor.Position(), anchor.Forward()});
        },
        ListenerKind::Persistent);
}

}  // namespace engine::xr
