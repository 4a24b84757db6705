#pragma once

#include "engine/realtime/RealtimeComponent.h"

namespace test_support {

// A realtime component that binds a room model and applies it to nothing: a test's own hand on
// the model, to write it or to read what the room holds.
template <typename TModel>
class BareRealtimeComponent : public engine::realtime::RealtimeComponent<TModel> {
protected:
    void OnRealtimeModelReplaced(TModel*, TModel*) override {}
};

}  // namespace test_support
