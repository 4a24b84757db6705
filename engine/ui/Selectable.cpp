/*
 * Turns the interactable flag and the pointer and selection events into one shown state, and that
 * state into a tint. The handlers only record flags, and CurrentSelectionState ranks them on each
 * read, so no stored state has to be refreshed after a change. Click, submit and cancel do nothing
 * at this level; derived controls override them.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/CloneMap.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

#include <nlohmann/json.hpp>

namespace engine::ui {
namespace {

const char* StateName(SelectionState state) {
    switch (state) {
        case SelectionState::Normal:
            return "Normal";
        case SelectionState::Highlighted:
            return "Highlighted";
        case SelectionState::Pressed:
            return "Pressed";
        case SelectionState::Selected:
            return "Selected";
        case SelectionState::Disabled:
            return "Disabled";
    }
    return "Normal";
}

}  // namespace

SelectionState Selectable::CurrentSelectionState() const {
    // The order of the checks is the ranking. A control pressed and released under the pointer is
    // both selected and pointed at, and reads Selected, not Highlighted.
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown) return SelectionState::Pressed;
    if (selected) return SelectionState::Selected;
    if (pointerInside) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

Color Selectable::TintColor() const {
    Color tint = colors.normalColor;
    switch (CurrentSelectionState()) {
        case SelectionState::Normal:
            tint = colors.normalColor;
            break;
        case SelectionState::Highlighted:
            tint = colors.highlightedColor;
            break;
        case SelectionState::Pressed:
            tint = colors.pressedColor;
            break;
        case SelectionState::Selected:
            tint = colors.selectedColor;
            break;
        case SelectionState::Disabled:
            tint = colors.disabledColor;
            break;
    }
    return tint * colors.colorMultiplier;
}

EventData Selectable::MakeEventData() const {
    EventData data;
    data.target = &Owner();
    return data;
}

bool Selectable::Click() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return false;
    // Goes straight to the virtual click handler, without a press or release, so the control is
    // neither selected nor shown as pressed by this call.
    OnPointerClick(MakeEventData());
    return true;
}

void Selectable::Select() {
    if (Handle<EventSystem> system = EventSystem::Current()) {
        system->SetSelectedGameObject(&Owner());
    } else if (!selected) {
        OnSelect(MakeEventData());
    }
}

void Selectable::OnPointerEnter(const EventData&) {
    pointerInside = true;
}

void Selectable::OnPointerExit(const EventData&) {
    pointerInside = false;
}

void Selectable::OnPointerDown(const EventData& data) {
    if (data.button != PointerButton::Left) return;
    // Pressing a control selects it, as it does on every toolkit of this kind.
    if (IsInteractable()) Select();
    // Recorded even when the control is not interactable: it still reads Disabled, but turns to
    // Pressed if it becomes interactable while the button is held.
    pointerDown = true;
}

void Selectable::OnPointerUp(const EventData& data) {
    if (data.button != PointerButton::Left) return;
    pointerDown = false;
}

void Selectable::OnPointerClick(const EventData&) {}

void Selectable::OnSelect(const EventData&) {
    selected = true;
}

void Selectable::OnDeselect(const EventData&) {
    selected = false;
}

void Selectable::OnSubmit(const EventData&) {}

void Selectable::OnCancel(const EventData&) {}

void Selectable::RepointReferences(const CloneMap& map) {
    map.Repoint(targetGraphic);
}

void Selectable::OnDisable() {
    // Without this, a control disabled under the pointer would still read as pointed at or pressed
    // if no exit or release reached it. The selection is kept.
    pointerInside = false;
    pointerDown = false;
}

void Selectable::DescribeState(nlohmann::json& state) const {
    state["interactable"] = IsInteractable();
    state["selectionState"] = StateName(CurrentSelectionState());
}

}  // namespace engine::ui
