#pragma once

#include "engine/core/Component.h"

namespace engine::xr {

// The free move-rotate-scale rule of a grab interactable on the same object: while enabled, a held
// object follows the hand's position and rotation, and scales with one hand (thumbstick) or two
// (their distance) as allowed here. Only the settings exist until the rig moves objects.
class XRGeneralGrabTransformer : public Component {
public:
    bool allowOneHandedScaling = true;
    bool allowTwoHandedScaling = false;
    bool allowTwoHandedRotation = true;
    // Limits of the scale relative to the scale at the start of the grab.
    float minimumScaleRatio = 0.25f;
    float maximumScaleRatio = 2.0f;
    // Scale change per second at full thumbstick deflection, relative to the start scale.
    float scaleMultiplier = 0.25f;

    void DescribeState(nlohmann::json& state) const override;
};

}  // namespace engine::xr
