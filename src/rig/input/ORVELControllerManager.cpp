/*
 * Decides which of a hand's input actions are live, so that locomotion and UI scrolling do not
 * compete for the same input. Action and hover events, subscribed while the component is enabled,
 * update two shared records: the locomotion actions now in use and whether a scrollable UI is
 * hovered. Scrolling takes over only when the first is empty and the second is true; leaving the
 * UI restores the locomotion actions chosen by the settings. Teleport aiming also swaps the
 * near-far interactor for the teleport ray, whose switch-off waits for Update.
 */
#include "src/rig/input/ORVELControllerManager.h"

#include "engine/core/SceneObject.h"
#include "engine/xr/InputAction.h"
#include "engine/xr/NearFarInteractor.h"
#include "engine/xr/XRRayInteractor.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using engine::xr::CallbackContext;
using engine::xr::InputAction;

namespace {

// Gives null for a reference that resolves to no action, which tells an unassigned action from a
// disabled one.
nlohmann::json ActionState(const ORVELControllerManager::ActionReference& reference) {
    InputAction* action = engine::xr::ActionOf(reference);
    if (action == nullptr) return nullptr;
    return {{"name", action->Name()},
            {"enabled", action->Enabled()},
            {"phase", engine::xr::PhaseName(action->Phase())}};
}

}  // namespace

void ORVELControllerManager::EnableInputAction(const ActionReference& reference) {
    InputAction* action = engine::xr::ActionOf(reference);
    if (action != nullptr && !action->Enabled()) action->Enable();
}

void ORVELControllerManager::DisableInputAction(const ActionReference& reference) {
    InputAction* action = engine::xr::ActionOf(reference);
    if (action != nullptr && action->Enabled()) action->Disable();
}

void ORVELControllerManager::SetInputActionState(const ActionReference& actionReference,
                                                 bool enabled) {
    if (enabled) {
        EnableInputAction(actionReference);
    } else {
        DisableInputAction(actionReference);
    }
}

// A locomotion action still in use holds scrolling back even over a scrollable UI;
// OnStopLocomotion calls this again when the last one ends.
void ORVELControllerManager::UpdateUIInputActions() {
    SetInputActionState(UIScrollInput,
                        UIScrolling && hoveringScrollableUI && locomotionUsers.empty());
}

// Applies the settings without regard to hovering. Smooth motion leaves only the move action on,
// with both kinds of turning off. Otherwise teleport and its cancel are on together with exactly
// one turn action: the smooth one when smoothTurn is set, the snap one when not.
void ORVELControllerManager::UpdateLocomotionInputActions() {
    SetInputActionState(moveInput, smoothMotion);
    SetInputActionState(teleportModeInput, !smoothMotion);
    SetInputActionState(teleportModeCancelInput, !smoothMotion);
    SetInputActionState(turnInput, !smoothMotion && smoothTurn);
    SetInputActionState(snapTurnInput, !smoothMotion && !smoothTurn);
}

void ORVELControllerManager::DisableAllLocomotion() {
    DisableInputAction(teleportModeInput);
    DisableInputAction(teleportModeCancelInput);
    DisableInputAction(moveInput);
    DisableInputAction(turnInput);
    DisableInputAction(snapTurnInput);
}

void ORVELControllerManager::SetTeleportRayActive(bool active) {
    if (teleportInteractor) teleportInteractor->Owner().SetActive(active);
}

void ORVELControllerManager::SetNearFarActive(bool active) {
    if (nearFarInteractor) nearFarInteractor->Owner().SetActive(active);
}

void ORVELControllerManager::OnStartTeleport(const CallbackContext&) {
    // A new aim may begin before Update has dealt with the last cancel; without this reset that
    // Update would switch the fresh ray off.
    postponedDeactivateTeleport = false;
    SetTeleportRayActive(true);
    SetNearFarActive(false);
}

void ORVELControllerManager::OnCancelTeleport(const CallbackContext&) {
    // The ray stays on until the next frame, so its release can still teleport.
    postponedDeactivateTeleport = true;
    SetNearFarActive(true);
}

void ORVELControllerManager::OnStartLocomotion(const CallbackContext& context) {
    if (context.action == nullptr) return;
    // shared_from_this needs the action to be owned by a shared_ptr already. The list then shares
    // that ownership, so an action in use stays alive while it is listed.
    std::shared_ptr<InputAction> action = context.action->shared_from_this();
    // Each action is listed once, however often its event repeats, so the list's size is the
    // number of distinct actions in use.
    if (std::find(locomotionUsers.begin(), locomotionUsers.end(), action) == locomotionUsers.end())
        locomotionUsers.push_back(action);
}

void ORVELControllerManager::OnStopLocomotion(const CallbackContext& context) {
    if (context.action != nullptr) std::erase(locomotionUsers, context.action->shared_from_this());
    // The delayed handover to scrolling. If the user is already moving when the ray reaches a
    // scrollable list, the hover is recorded but locomotion stays on; when the last action is
    // released the list empties, and only then does locomotion go off and scrolling come on.
    if (locomotionUsers.empty() && hoveringScrollableUI) {
        DisableAllLocomotion();
        UpdateUIInputActions();
    }
}

void ORVELControllerManager::OnUIHoverEntered(const engine::xr::UIHoverEventArgs& args) {
    hoveringScrollableUI = UIScrolling && args.deviceModel.isScrollable;
    UpdateUIInputActions();
    // Motion already under way is not cut short; OnStopLocomotion finishes the switch later.
    if (hoveringScrollableUI && locomotionUsers.empty()) DisableAllLocomotion();
}

void ORVELControllerManager::OnUIHoverExited(const engine::xr::UIHoverEventArgs&) {
    hoveringScrollableUI = false;
    UpdateUIInputActions();
    UpdateLocomotionInputActions();
}

// An unresolved reference is skipped and is not tried again until the next enable. The callback
// holds a bare `this`, so the subscription must not outlive the component; `subscriptions` keeps
// it until OnDisable clears the list.
void ORVELControllerManager::Subscribe(
    const ActionReference& reference, PhaseEvent InputAction::*phase,
    void (ORVELControllerManager::*handler)(const CallbackContext&)) {
    InputAction* action = engine::xr::ActionOf(reference);
    if (action == nullptr) return;
    subscriptions.push_back(
        (action->*phase).Subscribe([this, handler](const CallbackContext& context) {
            (this->*handler)(context);
        }));
}

void ORVELControllerManager::SetupInteractorEvents() {
    if (nearFarInteractor) {
        subscriptions.push_back(nearFarInteractor->uiHoverEntered.Subscribe(
            [this](const engine::xr::UIHoverEventArgs& args) { OnUIHoverEntered(args); }));
        subscriptions.push_back(nearFarInteractor->uiHoverExited.Subscribe(
            [this](const engine::xr::UIHoverEventArgs& args) { OnUIHoverExited(args); }));
    }
    Subscribe(teleportModeInput, &InputAction::performed, &ORVELControllerManager::OnStartTeleport);
    Subscribe(teleportModeInput, &InputAction::performed,
              &ORVELControllerManager::OnStartLocomotion);
    Subscribe(teleportModeInput, &InputAction::canceled, &ORVELControllerManager::OnCancelTeleport);
    Subscribe(teleportModeInput, &InputAction::canceled, &ORVELControllerManager::OnStopLocomotion);
    // Cancelling ends only the aim. The teleport action stays listed as in use until its own
    // canceled event removes it.
    Subscribe(teleportModeCancelInput, &InputAction::performed,
              &ORVELControllerManager::OnCancelTeleport);
    Subscribe(moveInput, &InputAction::started, &ORVELControllerManager::OnStartLocomotion);
    Subscribe(moveInput, &InputAction::canceled, &ORVELControllerManager::OnStopLocomotion);
    Subscribe(turnInput, &InputAction::started, &ORVELControllerManager::OnStartLocomotion);
    Subscribe(turnInput, &InputAction::canceled, &ORVELControllerManager::OnStopLocomotion);
    Subscribe(snapTurnInput, &InputAction::started, &ORVELControllerManager::OnStartLocomotion);
    Subscribe(snapTurnInput, &InputAction::canceled, &ORVELControllerManager::OnStopLocomotion);
}

void ORVELControllerManager::TeardownInteractorEvents() {
    subscriptions.clear();
}

void ORVELControllerManager::OnEnable() {
    SetTeleportRayActive(false);
    // On the first enable Start has not run yet and will apply the settings itself; on later
    // enables Start does not run again, so they are applied here.
    if (startCalled) {
        UpdateUIInputActions();
        UpdateLocomotionInputActions();
    }
    SetupInteractorEvents();
}

void ORVELControllerManager::Start() {
    startCalled = true;
    UpdateUIInputActions();
    UpdateLocomotionInputActions();
}

void ORVELControllerManager::Update() {
    // Runs once per cancel: the flag is cleared along with the ray, so a ray switched on later is
    // left alone.
    if (postponedDeactivateTeleport) {
        SetTeleportRayActive(false);
        postponedDeactivateTeleport = false;
    }
}

void ORVELControllerManager::OnDisable() {
    // Subscriptions go first, so no event can change the state while it is being reset below. The
    // input actions keep their enabled state until OnEnable applies the settings again.
    TeardownInteractorEvents();
    // Switched off mid-aim or mid-hover, the hand would come back with its near-far interactor
    // off, a ray waiting to go off, or users and hovers that no event will clear any more.
    SetNearFarActive(true);
    SetTeleportRayActive(false);
    postponedDeactivateTeleport = false;
    locomotionUsers.clear();
    hoveringScrollableUI = false;
}

void ORVELControllerManager::DescribeState(nlohmann::json& state) const {
    state["smoothMotion"] = smoothMotion;
    state["smoothTurn"] = smoothTurn;
    state["UIScrolling"] = UIScrolling;
    state["hoveringScrollableUI"] = hoveringScrollableUI;
    state["postponedDeactivateTeleport"] = postponedDeactivateTeleport;
    state["locomotionUsers"] = locomotionUsers.size();
    state["teleportModeInput"] = ActionState(teleportModeInput);
    state["teleportModeCancelInput"] = ActionState(teleportModeCancelInput);
    state["moveInput"] = ActionState(moveInput);
    state["turnInput"] = ActionState(turnInput);
    state["snapTurnInput"] = ActionState(snapTurnInput);
    state["UIScrollInput"] = ActionState(UIScrollInput);
}
