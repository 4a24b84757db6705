/*
 * Carries a visor's on or off state between the room model and the avatar's mesh. SetShowVisor
 * writes the model; a change the model reports comes back through the subscription to ToggleVisor,
 * which sets the mesh from the model on copies owned elsewhere.
 */
#include "src/rig/zidovozo/TQXRVisor.h"

#include "src/rig/zidovozo/TQXRZidoVozoPermission.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

#include <nlohmann/json.hpp>

void TQXRVisor::SetShowVisor(bool toggle) {
    TQXRVisorModel* model = Model();
    if (!model) {
        engine::log::Warning("TQXRVisor: no visor model to write to (not in the room)");
        return;
    }
    model->showVisor.Set(toggle);
}

void TQXRVisor::ToggleVisor() {
    TQXRVisorModel* model = Model();
    engine::SceneObject* mesh = visor.Get();
    if (!model || !mesh) return;
    // The wearer's own visor follows the wearer, not the room; a headset without the permission
    // leaves every visor as the avatar has it.
    if (IsOwnedLocallyInHierarchy() || !TQXRZidoVozoPermission::_hasPermission) return;
    mesh->SetActive(model->showVisor.Get());
}

void TQXRVisor::OnRealtimeModelReplaced(TQXRVisorModel*, TQXRVisorModel* currentModel) {
    // Dropped before the null test, so the handler does not stay on the previous model when none
    // replaces it.
    subscription.Reset();
    if (!currentModel) return;
    // A fresh model takes its first value from the mesh, ahead of ToggleVisor, which could
    // otherwise apply the model's initial value to the mesh.
    if (currentModel->IsFresh()) {
        if (engine::SceneObject* mesh = visor.Get())
            currentModel->showVisor.Set(mesh->ActiveSelf());
    }
    ToggleVisor();
    subscription = currentModel->showVisorDidChange.Subscribe(
        [this](TQXRVisorModel& model, const bool& value) { ShowVisorDidChange(model, value); });
}

void TQXRVisor::ShowVisorDidChange(TQXRVisorModel& model, const bool& value) {
    (void)model;
    (void)value;
    ToggleVisor();
}

void TQXRVisor::DescribeState(nlohmann::json& state) const {
    TQXRVisorModel* model = Model();
    state["bound"] = model != nullptr;
    if (!model) return;
    state["showVisor"] = model->showVisor.Get();
    state["ownedLocally"] = IsOwnedLocallyInHierarchy();
}
