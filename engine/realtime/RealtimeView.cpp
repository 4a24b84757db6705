/*
 * Ties the realtime components under a scene object to models for as long as the view is in a
 * room. Start hands the view to the room client, Bind creates and fills the models and then tells
 * the components, and Unbind undoes this in reverse. The parts list owns the models, while the
 * root model outlives each binding.
 */
#include "engine/realtime/RealtimeView.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/realtime/RealtimeComponentBase.h"
#include "engine/realtime/RoomClient.h"

namespace engine::realtime {

RealtimeView::RealtimeView() : root(std::make_unique<RealtimeModel>()) {}

RealtimeView::~RealtimeView() = default;

std::string RealtimeView::EffectiveViewID() const {
    return viewID.empty() ? Owner().Path() : viewID;
}

std::vector<RealtimeComponentBase*> RealtimeView::FindComponents() const {
    std::vector<RealtimeComponentBase*> found;
    Owner().VisitComponents(IncludeInactive::Yes, [&](Component& component) {
        auto* realtime = dynamic_cast<RealtimeComponentBase*>(&component);
        if (!realtime) return true;
        // A component belongs to the nearest view at or above its object.
        for (SceneObject* object = &realtime->Owner(); object; object = object->Parent()) {
            // The walk stops at the first view it meets, so a component under a nested view is
            // left to that view.
            if (RealtimeView* nearest = object->GetComponent<RealtimeView>()) {
                if (nearest == this) found.push_back(realtime);
                break;
            }
        }
        return true;
    });
    return found;
}

std::vector<RealtimeComponentBase*> RealtimeView::BoundComponents() const {
    std::vector<RealtimeComponentBase*> components;
    for (const Part& part : parts) {
        // The handle is empty once its component has been destroyed, though the part itself stays
        // until Unbind.
        if (part.component) components.push_back(part.component.Get());
    }
    return components;
}

void RealtimeView::Bind(int localClientID, const PrepareModel& prepare) {
    if (bound) return;
    bound = true;
    std::string id = EffectiveViewID();
    root->SetOwnerID(ownerID);
    root->AttachToRoom("v." + id, localClientID, false);
    std::size_t index = 0;
    for (RealtimeComponentBase* component : FindComponents()) {
        Part part{component, component->CreateModel()};
        part.model->SetParent(root.get());
        // The index follows the order of FindComponents: two components under view id "door" get
        // "v.door.0" and "v.door.1". Changing that order changes which stored state each one
        // receives.
        prepare(*part.model, "v." + id + "." + std::to_string(index++));
        parts.push_back(std::move(part));
    }
    for (Part& part : parts) part.component->ReplaceModel(part.model.get());
}

void RealtimeView::Unbind() {
    if (!bound) return;
    bound = false;
    for (Part& part : parts) {
        // Components must let go before the parts are cleared, because ReplaceModel still hands
        // them the previous model to drop their handlers from.
        if (part.component) part.component->ReplaceModel(nullptr);
    }
    parts.clear();
    root->DetachFromRoom();
}

void RealtimeView::Start() {
    if (RoomClient* found = GetWorld().FindFirst<RoomClient>(IncludeInactive::Yes)) {
        found->Register(*this);
    }
}

void RealtimeView::OnDestroy() {
    if (RoomClient* registered = client.Get()) registered->Unregister(*this);
}

}  // namespace engine::realtime
