/*
 * Holds a clamped value and derives the handle's rotation from it.
 */
#include "engine/xr/XRKnob.h"

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace engine::xr {

void XRKnob::SetValue(float newValue) {
    // NaN would pass through std::clamp unchanged.
    if (!std::isfinite(newValue)) return;
    const float clamped = std::clamp(newValue, 0.0f, 1.0f);
    const bool changed = clamped != value;
    value = clamped;
    // Turned even when the value is the same, so setting it again applies altered angle limits.
    TurnHandle();
    if (changed) onValueChange.Invoke(value);
}

float XRKnob::Angle() const {
    // With limits -90 and 90, a value of 0.75 gives -90 + 180 * 0.75 = 45 degrees.
    return minAngle + (maxAngle - minAngle) * value;
}

void XRKnob::Start() {
    TurnHandle();
}

void XRKnob::TurnHandle() {
    if (SceneObject* turned = handle.Get()) {
        turned->transform.localRotation =
            glm::angleAxis(glm::radians(Angle()), glm::vec3(0.0f, 1.0f, 0.0f));
    }
}

void XRKnob::DescribeState(nlohmann::json& state) const {
    XRBaseInteractable::DescribeState(state);
    state["value"] = value;
}

}  // namespace engine::xr
