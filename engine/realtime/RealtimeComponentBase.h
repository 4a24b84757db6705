#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/realtime/RealtimeModel.h"

#include <memory>

namespace engine::realtime {

// A component that the room binds to one model instance of its view (RealtimeComponent<T>
// names the model type). Ownership is the bound model's.
class RealtimeComponentBase : public Component {
public:
    // The model this component is bound to; none while its view is not in a room.
    RealtimeModel* BoundModel() const { return boundModel.Get(); }
    // Whether this client owns the bound model, itself or through a parent.
    bool IsOwnedLocallySelf() const;
    bool IsOwnedLocallyInHierarchy() const;
    int OwnerIDInHierarchy() const;

private:
    friend class RealtimeView;

    virtual std::unique_ptr<RealtimeModel> CreateModel() const = 0;
    // Moves the binding to `model` (or none) and tells the component.
    virtual void ReplaceModel(RealtimeModel* model) = 0;

protected:
    Handle<RealtimeModel> boundModel;
};

}  // namespace engine::realtime
