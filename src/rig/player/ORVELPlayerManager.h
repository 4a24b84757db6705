#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/physics/Forward.h"
#include "engine/ui/Forward.h"
#include "engine/xr/Forward.h"
#include "engine/xr/InputActionReference.h"

#include <string>
#include <utility>
#include <vector>

// The rig's body: each physics step it sizes the collision capsule to the head's height (and
// stands it under the head), and it records which kind of grabbable each hand took last, by the
// grabbed object's tag.
class ORVELPlayerManager : public engine::Component {
public:
    using Reference = engine::xr::InputActionReferencePtr;

    engine::Handle<engine::xr::XROrigin> playerXROrigin;
    engine::Handle<engine::physics::CharacterController> playerCharacterController;
    engine::Handle<engine::ui::Animator> leftAnimator;
    engine::Handle<engine::ui::Animator> rightAnimator;
    Reference leftThumbstickTouched, leftTriggerTouched, leftTriggerValue, leftGripValue;
    Reference rightThumbstickTouched, rightTriggerTouched, rightTriggerValue, rightGripValue;
    std::string leftGrabType = "Grip";
    std::string rightGrabType = "Grip";
    bool leftPointingState = false;
    bool rightPointingState = false;
    bool leftTypingState = false;
    bool rightTypingState = false;
    bool gotGrabbables = false;
    // Object tag to grab state, in this order.
    const std::vector<std::pair<std::string, std::string>> grabTypes = {
        {"ORVEL Round Grabbable", "RoundGState"},
        {"ORVEL LCylinder Grabbable", "LargeGState"},
        {"ORVEL SCylinder Grabbable", "SmallGState"},
        {"ORVEL Writing Grabbable", "WritingState"},
    };

    // Headroom above the eyes that the capsule adds.
    static constexpr float HEAD_ROOM = 0.15f;

    void UpdateHandGrabState(const std::string& grabType,
                             const std::vector<engine::Handle<engine::xr::XRInteractor>>& xrs);
    void UpdateHandPointingState(const std::string& whichController);
    void UpdateHandTypingState(const std::string& whichController);
    void UpdateHandAnimationState() {}
    // One physics step's capsule sizing; FixedUpdate runs it.
    void SizeCapsule();

    void DescribeState(nlohmann::json& state) const override;

protected:
    void FixedUpdate() override { SizeCapsule(); }
    void Update() override;

private:
    void GatherGrabbables();
};
