#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/realtime/Forward.h"
#include "engine/realtime/RealtimeModel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine::realtime {

// The room's view of a scene object: it binds the realtime components on its object and below
// (not those under another view) to models of the room, in depth-first order, and is the
// parent model that gives them their owner. Every headset builds the same views, so the same
// view id and component order name the same models everywhere.
class RealtimeView : public Component {
public:
    RealtimeView();
    ~RealtimeView() override;

    // The view's room-wide name; its object's path when left empty. Set before Start.
    std::string viewID;
    // The client that owns the view and its models; -1 for a view of the whole room.
    int ownerID = -1;

    // The id the view's models are keyed by.
    std::string EffectiveViewID() const;
    RealtimeModel& RootModel() const { return *root; }
    bool IsBound() const { return bound; }
    bool IsOwnedLocallyInHierarchy() const { return root->IsOwnedLocallyInHierarchy(); }
    // The realtime components this view binds, in binding order.
    std::vector<RealtimeComponentBase*> BoundComponents() const;

protected:
    // Registers with the world's room client, which binds the view whenever it is in a room.
    void Start() override;
    void OnDestroy() override;

private:
    friend class RoomClient;

    struct Part {
        Handle<RealtimeComponentBase> component;
        std::unique_ptr<RealtimeModel> model;
    };

    // Creates the models of the view's components under the root model; `prepare` keys and
    // fills each before any component hears of its binding.
    using PrepareModel = std::function<void(RealtimeModel& model, const std::string& key)>;
    void Bind(int localClientID, const PrepareModel& prepare);
    void Unbind();
    std::vector<RealtimeComponentBase*> FindComponents() const;

    std::unique_ptr<RealtimeModel> root;
    std::vector<Part> parts;
    Handle<RoomClient> client;
    bool bound = false;
};

}  // namespace engine::realtime
