/*
 * Answers a component's ownership questions by passing them to its bound model, and reports no
 * ownership (false, or -1 as the owner id) while none is bound.
 */
#include "engine/realtime/RealtimeComponentBase.h"

namespace engine::realtime {

bool RealtimeComponentBase::IsOwnedLocallySelf() const {
    RealtimeModel* model = BoundModel();
    return model && model->IsOwnedLocallySelf();
}

bool RealtimeComponentBase::IsOwnedLocallyInHierarchy() const {
    RealtimeModel* model = BoundModel();
    return model && model->IsOwnedLocallyInHierarchy();
}

int RealtimeComponentBase::OwnerIDInHierarchy() const {
    RealtimeModel* model = BoundModel();
    return model ? model->OwnerIDInHierarchy() : -1;
}

}  // namespace engine::realtime
