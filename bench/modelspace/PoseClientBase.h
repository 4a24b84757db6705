#pragma once

#include "src/modelspace/realtime/TQXRVistriumObjectTrackerModel.h"

#include "engine/core/Subscription.h"
#include "engine/realtime/RealtimeComponent.h"

#include <cstdint>

namespace bench::modelspace {

// A headset's pose client in a pose load: it hands every pose that another headset publishes to
// Heard, as the tracker hears it (on the change of its time stamp, which is set last).
class PoseClientBase : public engine::realtime::RealtimeComponent<TQXRVistriumObjectTrackerModel> {
public:
    int ownClient = -1;

protected:
    virtual void Heard(TQXRVistriumObjectTrackerModel& model) = 0;

    void OnRealtimeModelReplaced(TQXRVistriumObjectTrackerModel*,
                                 TQXRVistriumObjectTrackerModel* current) override {
        listener.Reset();
        if (!current) return;
        listener = current->timestampDidChange.Subscribe(
            [this](TQXRVistriumObjectTrackerModel& model, const std::int64_t&) {
                if (model.actingClient.Get() != ownClient) Heard(model);
            });
    }

private:
    engine::Subscription listener;
};

}  // namespace bench::modelspace
