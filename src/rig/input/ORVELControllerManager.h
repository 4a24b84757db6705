#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/xr/Forward.h"
#include "engine/xr/InputActionReference.h"

#include <memory>
#include <vector>

// The input rules of one hand controller: which of its actions are live (smooth movement or
// teleport, smooth turn or snap turn, thumbstick scrolling of a hovered panel instead of
// locomotion), and the swap of its near-far interactor for its teleport ray while a teleport
// is aimed.
class ORVELControllerManager : public engine::Component {
public:
    using ActionReference = engine::xr::InputActionReferencePtr;

    bool startCalled = false;
    engine::Handle<engine::xr::NearFarInteractor> nearFarInteractor;
    engine::Handle<engine::xr::XRRayInteractor> teleportInteractor;
    bool UIScrolling = true;
    bool hoveringScrollableUI = false;
    ActionReference teleportModeInput;
    ActionReference teleportModeCancelInput;
    ActionReference moveInput;
    ActionReference turnInput;
    ActionReference snapTurnInput;
    ActionReference UIScrollInput;
    bool postponedDeactivateTeleport = false;
    bool smoothMotion = false;
    bool smoothTurn = false;
    // The locomotion actions in use: started or performed and not yet canceled.
    std::vector<std::shared_ptr<engine::xr::InputAction>> locomotionUsers;

    void SetInputActionState(const ActionReference& actionReference, bool enabled);

    void UpdateUIInputActions();
    void UpdateLocomotionInputActions();
    void DisableAllLocomotion();

    void OnStartTeleport(const engine::xr::CallbackContext& context);
    void OnCancelTeleport(const engine::xr::CallbackContext& context);
    void OnStartLocomotion(const engine::xr::CallbackContext& context);
    void OnStopLocomotion(const engine::xr::CallbackContext& context);
    void OnUIHoverEntered(const engine::xr::UIHoverEventArgs& args);
    void OnUIHoverExited(const engine::xr::UIHoverEventArgs& args);

    static void EnableInputAction(const ActionReference& reference);
    static void DisableInputAction(const ActionReference& reference);

    void DescribeState(nlohmann::json& state) const override;

protected:
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    using PhaseEvent = engine::Event<const engine::xr::CallbackContext&>;

    void SetupInteractorEvents();
    void TeardownInteractorEvents();
    // Runs `handler` on the action's phase event (`&InputAction::started`, ...) until teardown.
    void Subscribe(const ActionReference& reference, PhaseEvent engine::xr::InputAction::*phase,
                   void (ORVELControllerManager::*handler)(const engine::xr::CallbackContext&));
    void SetTeleportRayActive(bool active);
    void SetNearFarActive(bool active);

    std::vector<engine::Subscription> subscriptions;
};
