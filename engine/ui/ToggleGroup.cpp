/*
 * Keeps handles to the member toggles and turns the others off when one goes on. Toggles register
 * when enabled and unregister when disabled, and they call NotifyToggleOn from their own setter.
 * Turning the others off runs through that same setter, which asks this group whether any toggle
 * is still on, so a toggle must store its new value before it notifies.
 */
#include "engine/ui/ToggleGroup.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Toggle.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine::ui {

std::vector<Toggle*> ToggleGroup::Toggles() const {
    std::vector<Toggle*> live;
    for (const auto& toggle : toggles) {
        if (toggle) live.push_back(toggle.Get());
    }
    return live;
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, Notify notify) {
    // Toggles returns a fresh vector, so a listener that registers or unregisters a toggle does
    // not disturb this loop.
    for (Toggle* other : Toggles()) {
        if (other == &toggle) continue;
        if (notify == Notify::Yes) {
            other->SetIsOn(false);
        } else {
            other->SetIsOnWithoutNotify(false);
        }
    }
}

void ToggleGroup::RegisterToggle(Toggle& toggle) {
    // Dead handles are dropped here, and the check below keeps a toggle from being listed twice
    // when it joins again. New toggles go to the end, so the list order is the order of
    // registration.
    std::erase_if(toggles, [](const Handle<Toggle>& entry) { return !entry; });
    if (std::none_of(toggles.begin(), toggles.end(),
                     [&](const Handle<Toggle>& entry) { return entry.Get() == &toggle; })) {
        toggles.emplace_back(&toggle);
    }
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) {
    std::erase_if(toggles,
                  [&](const Handle<Toggle>& entry) { return !entry || entry.Get() == &toggle; });
}

bool ToggleGroup::AnyTogglesOn() const {
    return GetFirstActiveToggle() != nullptr;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> on;
    for (Toggle* toggle : Toggles()) {
        if (toggle->IsOn()) on.push_back(toggle);
    }
    return on;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
    for (Toggle* toggle : Toggles()) {
        if (toggle->IsOn()) return toggle;
    }
    return nullptr;
}

void ToggleGroup::SetAllTogglesOff(Notify notify) {
    bool allowed = allowSwitchOff;
    // Without this the last toggle would turn itself back on, because Toggle refuses to leave a
    // group with none on unless switching off is allowed. The old setting returns after the loop,
    // so listeners called meanwhile see it as true.
    allowSwitchOff = true;
    for (Toggle* toggle : Toggles()) {
        if (notify == Notify::Yes) {
            toggle->SetIsOn(false);
        } else {
            toggle->SetIsOnWithoutNotify(false);
        }
    }
    allowSwitchOff = allowed;
}

void ToggleGroup::EnsureValidState() {
    std::vector<Toggle*> all = Toggles();
    if (!allowSwitchOff && !AnyTogglesOn() && !all.empty()) {
        all.front()->SetIsOn(true);
        NotifyToggleOn(*all.front());
    }
    // Several toggles can be on if they were set while the group was inactive, since Toggle then
    // skips the group. The earliest registered one wins: with B and C on among A, B and C, only C
    // is turned off.
    std::vector<Toggle*> on = ActiveToggles();
    if (on.size() > 1) {
        Toggle* first = on.front();
        for (Toggle* toggle : on) {
            if (toggle != first) toggle->SetIsOn(false);
        }
    }
}

void ToggleGroup::DescribeState(nlohmann::json& state) const {
    state["allowSwitchOff"] = allowSwitchOff;
    nlohmann::json on = nlohmann::json::array();
    for (Toggle* toggle : ActiveToggles()) on.push_back(toggle->Owner().name);
    state["on"] = std::move(on);
}

}  // namespace engine::ui
