/*
 * Passes the start of either trigger's press on as one event, keeping a record of every listener
 * it adds so that all of them can be taken off again.
 */
#include "src/rig/input/UI_OnTriggerPress.h"

#include "engine/xr/InputAction.h"

void UI_OnTriggerPress::Subscribe(const engine::xr::InputActionReferencePtr& reference) {
    engine::xr::InputAction* action = engine::xr::ActionOf(reference);
    if (action == nullptr) return;
    // Removed by TriggerEnded, which OnDisable and OnDestroy run.
    engine::ListenerId id = action->started.AddListener(
        [this](const engine::xr::CallbackContext& context) { TriggerPress(context); });
    // The shared pointer keeps the action alive until TriggerEnded has removed the listener
    // through it.
    subscriptions.push_back({action->shared_from_this(), id});
}

void UI_OnTriggerPress::TriggerStarted() {
    Subscribe(leftTriggerReference);
    Subscribe(rightTriggerReference);
}

void UI_OnTriggerPress::TriggerEnded() {
    for (const Subscription& subscription : subscriptions)
        subscription.action->started.RemoveListener(subscription.id);
    // Emptied so that OnDestroy, running after OnDisable, finds nothing left to remove.
    subscriptions.clear();
}

void UI_OnTriggerPress::TriggerPress(const engine::xr::CallbackContext&) {
    onTriggerPress.Invoke();
}
