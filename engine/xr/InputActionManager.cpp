/*
 * Drives the actions of its assets from the current XR runtime. Enabling suggests each asset's
 * bindings and then enables its actions, each update polls the runtime once before any action
 * reads it, and disabling ends the actions.
 */
#include "engine/xr/InputActionManager.h"

#include "engine/xr/InputActionAsset.h"
#include "engine/xr/XRRuntime.h"

#include <nlohmann/json.hpp>

namespace engine::xr {

void InputActionManager::OnEnable() {
    for (const auto& asset : actionAssets) {
        // Without a runtime the actions are enabled all the same and read zero.
        if (XRRuntime* runtime = XRRuntime::Current()) runtime->SuggestBindings(*asset);
        for (const auto& action : asset->Actions()) action->Enable();
    }
}

void InputActionManager::OnDisable() {
    for (const auto& asset : actionAssets) {
        // An action in progress raises canceled here, so listeners can run while this component is
        // being disabled.
        for (const auto& action : asset->Actions()) action->Disable();
    }
}

void InputActionManager::Update() {
    XRRuntime* runtime = XRRuntime::Current();
    if (runtime) runtime->Poll();
    for (const auto& asset : actionAssets) {
        // A copy: a callback may not add actions, but it may drop the last owner of one.
        auto actions = asset->Actions();
        // Also called with a null runtime: the reading is then zero, so an action in progress is
        // canceled instead of staying pressed.
        for (const auto& action : actions) action->Update(runtime);
    }
}

void InputActionManager::DescribeState(nlohmann::json& state) const {
    nlohmann::json actions = nlohmann::json::array();
    for (const auto& asset : actionAssets) {
        for (const auto& action : asset->Actions()) {
            glm::vec2 value = action->ReadVector2();
            actions.push_back({{"name", action->Name()},
                               {"enabled", action->Enabled()},
                               {"phase", PhaseName(action->Phase())},
                               {"value", {value.x, value.y}}});
        }
    }
    state["actions"] = std::move(actions);
}

}  // namespace engine::xr
