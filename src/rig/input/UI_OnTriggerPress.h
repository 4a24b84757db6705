#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/xr/Forward.h"
#include "engine/xr/InputActionReference.h"

#include <memory>
#include <vector>

// Turns the start of a press of either controller's trigger into a scene event. Subscribed
// between TriggerStarted and TriggerEnded; each TriggerStarted adds one more subscription to
// each trigger. Disabling or destroying it drops every subscription.
class UI_OnTriggerPress : public engine::Component {
public:
    engine::xr::InputActionReferencePtr leftTriggerReference;
    engine::xr::InputActionReferencePtr rightTriggerReference;
    engine::Event<> onTriggerPress{"UI_OnTriggerPress.onTriggerPress"};

    void TriggerStarted();
    void TriggerEnded();
    void TriggerPress(const engine::xr::CallbackContext& context);

    std::size_t SubscriptionCount() const { return subscriptions.size(); }

protected:
    void OnDisable() override { TriggerEnded(); }
    void OnDestroy() override { TriggerEnded(); }

private:
    void Subscribe(const engine::xr::InputActionReferencePtr& reference);

    std::vector<engine::Subscription> subscriptions;
};
