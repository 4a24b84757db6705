#pragma once

#include "engine/realtime/RealtimeComponent.h"
#include "engine/realtime/RealtimeTransformModel.h"

namespace engine::realtime {

// Keeps its object's local pose the same on every headset: the owner of the model (itself or
// through a parent, as for an avatar's parts) publishes its pose each frame it changes; every
// other headset applies the poses it receives.
class RealtimeTransform : public RealtimeComponent<RealtimeTransformModel> {
protected:
    void OnRealtimeModelReplaced(RealtimeTransformModel* previousModel,
                                 RealtimeTransformModel* currentModel) override;
    void Update() override;
};

}  // namespace engine::realtime
