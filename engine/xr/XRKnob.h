#pragma once

#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/xr/XRBaseInteractable.h"

namespace engine::xr {

// A rotary knob: a value from 0 to 1 across an angle range, shown by turning its handle about
// the handle's local up axis (0 at minAngle, 1 at maxAngle). While selected, the hand's twist
// turns it (that motion comes with the rig); automation sets the value directly.
class XRKnob : public XRBaseInteractable {
public:
    ui::Event<float> onValueChange;
    // The object the knob turns; none turns nothing.
    Handle<SceneObject> handle;
    float minAngle = -90.0f;
    float maxAngle = 90.0f;

    float Value() const { return value; }
    // Clamps to 0..1, turns the handle and, when the value changed, raises onValueChange.
    void SetValue(float newValue);
    // The handle's angle in degrees for the current value.
    float Angle() const;

    void DescribeState(nlohmann::json& state) const override;

protected:
    void Start() override;

private:
    void TurnHandle();

    float value = 0.5f;
};

}  // namespace engine::xr
