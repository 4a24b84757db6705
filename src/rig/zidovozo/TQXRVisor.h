#pragma once

#include "src/rig/realtime/TQXRVisorModel.h"

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/realtime/RealtimeComponent.h"

// The visor of one avatar copy, bound to its user's visor model. The owner writes whether the
// visor is worn; a copy of another user's avatar shows it as written, on headsets with the
// ZidoVozo permission only. The own copy's visor is never driven through the model.
class TQXRVisor : public engine::realtime::RealtimeComponent<TQXRVisorModel> {
public:
    // The visor mesh of the avatar.
    engine::Handle<engine::SceneObject> visor;

    // Writes `showVisor` of the bound model; without one there is nothing to write.
    void SetShowVisor(bool toggle);
    // Applies the model to the visor mesh where this headset may (see the class comment).
    void ToggleVisor();

    void DescribeState(nlohmann::json& state) const override;

protected:
    void OnRealtimeModelReplaced(TQXRVisorModel* previousModel,
                                 TQXRVisorModel* currentModel) override;

private:
    void ShowVisorDidChange(TQXRVisorModel& model, const bool& value);

    engine::Subscription subscription;
};
