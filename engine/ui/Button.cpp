/*
 * Funnels a left click and a submit into one guarded press, so both obey the same conditions.
 */
#include "engine/ui/Button.h"

namespace engine::ui {

void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(const EventData& data) {
    if (data.button != PointerButton::Left) return;
    Press();
}

void Button::OnSubmit(const EventData&) {
    Press();
}

}  // namespace engine::ui
