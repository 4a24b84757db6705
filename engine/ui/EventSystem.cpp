/*
 * Tracks which object is selected and tells the old and the new one about a change. Enabled
 * systems queue up in a shared list whose first live entry is the current one, so disabling it
 * hands the role to the next. A selection change updates the stored handle, then sends deselect,
 * then select, with a flag that turns away nested requests.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/Log.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Selectable.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace engine::ui {
namespace {

// Enabled event systems in the order they were enabled. Handles, so a destroyed system drops out.
std::vector<Handle<EventSystem>>& EnabledSystems() {
    static std::vector<Handle<EventSystem>> systems;
    return systems;
}

enum class SelectionChange { Select, Deselect };

void Send(SceneObject& object, SelectionChange change) {
    EventData data;
    data.target = &object;
    // Handlers may add components; walk handles taken beforehand.
    std::vector<Handle<Selectable>> selectables;
    for (Selectable* selectable : object.GetComponents<Selectable>())
        selectables.emplace_back(selectable);
    for (const auto& selectable : selectables) {
        // An earlier handler may have destroyed this component.
        if (!selectable) continue;
        if (change == SelectionChange::Select) {
            selectable->OnSelect(data);
        } else {
            selectable->OnDeselect(data);
        }
    }
    std::vector<Handle<EventTrigger>> triggers;
    for (EventTrigger* trigger : object.GetComponents<EventTrigger>())
        triggers.emplace_back(trigger);
    for (const auto& trigger : triggers) {
        if (!trigger) continue;
        trigger->Invoke(change == SelectionChange::Select ? EventTriggerType::Select
                                                          : EventTriggerType::Deselect,
                        data);
    }
}

}  // namespace

Handle<EventSystem> EventSystem::Current() {
    auto& systems = EnabledSystems();
    std::erase_if(systems, [](const Handle<EventSystem>& system) { return !system; });
    return systems.empty() ? Handle<EventSystem>() : systems.front();
}

void EventSystem::SetSelectedGameObject(SceneObject* object) {
    // Without this guard a handler that selects something would start a second round of events
    // inside the first, and the outer call would go on with a changed selection.
    if (selecting) {
        log::Error("Attempting to select " + (object ? object->Path() : std::string("nothing")) +
                   " while already selecting an object");
        return;
    }
    if (selected.Get() == object) return;
    selecting = true;
    Handle<SceneObject> previous = selected;
    // Stored before any event goes out, so deselect handlers asking for the current selection
    // already get the new object.
    selected = object;
    if (previous) Send(*previous, SelectionChange::Deselect);
    // Tested again because a deselect handler may have destroyed the new object.
    if (selected) Send(*selected, SelectionChange::Select);
    selecting = false;
}

void EventSystem::OnEnable() {
    EnabledSystems().emplace_back(this);
}

void EventSystem::OnDisable() {
    std::erase_if(EnabledSystems(), [this](const Handle<EventSystem>& system) {
        return !system || system.Get() == this;
    });
}

void EventSystem::DescribeState(nlohmann::json& state) const {
    state["selected"] = selected ? nlohmann::json(selected->Path()) : nlohmann::json(nullptr);
}

}  // namespace engine::ui
