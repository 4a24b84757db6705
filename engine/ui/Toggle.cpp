/*
 * Brings clicks, submits and direct calls together in Set, which settles a new value with the
 * group before it updates the check mark and tells listeners. The toggle is registered with its
 * group only while active and enabled. The group handle outlives a disable, so OnEnable can join
 * the same group again.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/CloneMap.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ToggleGroup.h"

#include <nlohmann/json.hpp>

namespace engine::ui {

void Toggle::RepointReferences(const CloneMap& map) {
    Selectable::RepointReferences(map);
    map.Repoint(graphic);
    map.Repoint(group);
}

ToggleGroup* Toggle::Group() const {
    return group.Get();
}

void Toggle::SetIsOn(bool value) {
    Set(value, Notify::Yes);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    Set(value, Notify::No);
}

void Toggle::Set(bool value, Notify notify) {
    // An unchanged value ends here, so setting a toggle on twice raises one event.
    if (isOn == value) return;
    // Stored before the group is asked, so that AnyTogglesOn meets the new value.
    isOn = value;
    ToggleGroup* activeGroup = group.Get();
    if (activeGroup && activeGroup->IsActiveAndEnabled() && IsActiveAndEnabled()) {
        // The last toggle that is on in a group without switch-off stays on; it still reports
        // its value, as a click on it does.
        if (isOn || (!activeGroup->AnyTogglesOn() && !activeGroup->allowSwitchOff)) {
            isOn = true;
            activeGroup->NotifyToggleOn(*this, notify);
        }
    }
    UpdateGraphic();
    // Reports isOn, not `value`: after a refused SetIsOn(false) listeners get true.
    if (notify == Notify::Yes) onValueChanged.Invoke(isOn);
}

void Toggle::Flip() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!isOn);
}

void Toggle::OnPointerClick(const EventData& data) {
    if (data.button != PointerButton::Left) return;
    Flip();
}

void Toggle::OnSubmit(const EventData&) {
    Flip();
}

void Toggle::UpdateGraphic() {
    if (Graphic* check = graphic.Get()) check->SetEnabled(isOn);
}

void Toggle::SetGroup(ToggleGroup* newGroup) {
    JoinGroup(newGroup, true);
}

// The old group is left first, even when it is the same one. OnEnable passes `remember` false
// because the handle already holds the group.
void Toggle::JoinGroup(ToggleGroup* newGroup, bool remember) {
    if (ToggleGroup* old = group.Get()) old->UnregisterToggle(*this);
    if (remember) group = newGroup;
    if (newGroup && IsActiveAndEnabled()) {
        newGroup->RegisterToggle(*this);
        if (isOn) newGroup->NotifyToggleOn(*this, Notify::Yes);
    }
}

void Toggle::Awake() {
    UpdateGraphic();
}

void Toggle::OnEnable() {
    JoinGroup(group.Get(), false);
    UpdateGraphic();
}

void Toggle::OnDisable() {
    Selectable::OnDisable();
    // Out of the group while disabled; the group is remembered for the next enable.
    if (ToggleGroup* old = group.Get()) old->UnregisterToggle(*this);
}

void Toggle::DescribeState(nlohmann::json& state) const {
    Selectable::DescribeState(state);
    state["isOn"] = isOn;
}

}  // namespace engine::ui
