/*
 * Swaps sets of scene objects when the player walks into a zone. Enabling finds the trigger volume
 * on the same object and subscribes to its enter event; disabling drops the subscription, so
 * further entries no longer reach the zone.
 */
#include "src/rig/environment/TQXROcclusionTrigger.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/TriggerVolume.h"

#include <nlohmann/json.hpp>

void TQXROcclusionTrigger::OnEnable() {
    volume = Owner().GetComponent<engine::physics::TriggerVolume>();
    if (!volume) {
        engine::log::Warning("The occlusion zone " + Owner().Path() + " has no trigger volume");
        return;
    }
    // The callback goes through a handle, so an event arriving after this component is destroyed
    // is ignored.
    engine::Handle<TQXROcclusionTrigger> self = this;
    entered = volume->onTriggerEnter.Subscribe([self](engine::SceneObject& other) {
        if (self) self->OnTriggerEnter(other);
    });
}

void TQXROcclusionTrigger::OnDisable() {
    entered.Reset();
    volume.Reset();
}

void TQXROcclusionTrigger::OnTriggerEnter(engine::SceneObject& other) {
    // Checked here as well, since the volume may carry another filter or none.
    if (other.tag != PLAYER_TAG) return;
    for (const auto& area : disableAreas) {
        if (area) area->SetActive(false);
    }
    for (const auto& area : enableAreas) {
        if (area) area->SetActive(true);
    }
}

void TQXROcclusionTrigger::DescribeState(nlohmann::json& state) const {
    auto paths = [](const std::vector<engine::Handle<engine::SceneObject>>& areas) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& area : areas) {
            if (area) list.push_back(area->Path());
        }
        return list;
    };
    state["enableAreas"] = paths(enableAreas);
    state["disableAreas"] = paths(disableAreas);
}
