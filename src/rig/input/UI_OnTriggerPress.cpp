/*
 * Forwards the started phase of two input actions to one scene event; the subscriptions live in a
 * vector, and clearing it ends them.
 */
#include "src/rig/input/UI_OnTriggerPress.h"

#include "engine/xr/InputAction.h"

void UI_OnTriggerPress::Subscribe(const engine::xr::InputActionReferencePtr& reference) {
    engine::xr::InputAction* action = engine::xr::ActionOf(reference);
    // A trigger whose reference has no action is skipped; the other still works.
    if (action == nullptr) return;
    subscriptions.push_back(action->started.Subscribe(
        [this](const engine::xr::CallbackContext& context) { TriggerPress(context); }));
}

void UI_OnTriggerPress::TriggerStarted() {
    Subscribe(leftTriggerReference);
    Subscribe(rightTriggerReference);
}

void UI_OnTriggerPress::TriggerEnded() {
    subscriptions.clear();
}

void UI_OnTriggerPress::TriggerPress(const engine::xr::CallbackContext&) {
    onTriggerPress.Invoke();
}
