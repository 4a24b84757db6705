/*
 * Turns the end of a ray's selection into a teleport request for the point that ray currently
 * hits.
 */
#include "engine/xr/TeleportationArea.h"

#include "engine/xr/TeleportationProvider.h"
#include "engine/xr/XRRayInteractor.h"

namespace engine::xr {

void TeleportationArea::Awake() {
    Handle<TeleportationArea> self(this);
    selectExited.AddListener(
        [self](const InteractionEventArgs& args) {
            if (!self || args.isCanceled || !self->teleportationProvider) return;
            auto* ray = dynamic_cast<XRRayInteractor*>(args.interactorObject.Get());
            // Other interactor types, or a ray with no hit point at that moment, give no
            // destination, so nothing is queued.
            if (ray == nullptr || !ray->CurrentHitPoint()) return;
            self->teleportationProvider->QueueTeleportRequest({*ray->CurrentHitPoint(), {}});
        },
        ListenerKind::Persistent);
}

}  // namespace engine::xr
