/*
 * Holds a value between two limits and shows it as a fraction of the range through the anchors of
 * a fill and a handle. Changes to the value, the limits or the whole-number mode all pass through
 * Set, which clamps, stores and redraws before it notifies. When the clamped value equals the
 * stored one, Set stops early and no event is raised.
 */
#include "engine/ui/Slider.h"

#include "engine/ui/RectTransform.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace engine::ui {

float Slider::Clamp(float input) const {
    // std::clamp requires its low bound not to exceed the high one, so the limits are ordered
    // first and a minimum above the maximum is accepted.
    float clamped = std::clamp(input, std::min(minValue, maxValue), std::max(minValue, maxValue));
    return wholeNumbers ? std::round(clamped) : clamped;
}

void Slider::Set(float newValue, Notify notify) {
    float clamped = Clamp(newValue);
    if (clamped == value) return;
    value = clamped;
    UpdateVisuals();
    if (notify == Notify::Yes) onValueChanged.Invoke(value);
}

void Slider::SetMinValue(float minimum) {
    minValue = minimum;
    Set(value, Notify::Yes);
    // Needed even when Set returns early, because the fraction depends on the limits: value 6 in
    // 0..10 sits at 0.6, but at 0.2 once the minimum is 5.
    UpdateVisuals();
}

void Slider::SetMaxValue(float maximum) {
    maxValue = maximum;
    Set(value, Notify::Yes);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool whole) {
    wholeNumbers = whole;
    Set(value, Notify::Yes);
    UpdateVisuals();
}

void Slider::SetValue(float newValue) {
    Set(newValue, Notify::Yes);
}

void Slider::SetValueWithoutNotify(float newValue) {
    Set(newValue, Notify::No);
}

float Slider::NormalizedValue() const {
    if (minValue == maxValue) return 0.0f;
    // Reversed limits work too, as both differences are then negative: from 10 to 0, value 4 gives
    // -6 / -10 = 0.6.
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float fraction) {
    // In the range 10..20 a fraction of 0.25 gives 12.5. With whole numbers that is stored as 13,
    // and NormalizedValue then reads 0.3.
    SetValue(minValue + (maxValue - minValue) * std::clamp(fraction, 0.0f, 1.0f));
}

void Slider::UpdateVisuals() {
    float fraction = NormalizedValue();
    bool reverse =
        direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    int axis =
        direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0
                                                                                               : 1;
    if (RectTransform* fill = fillRect.Get()) {
        glm::vec2 low(0.0f), high(1.0f);
        if (reverse) {
            // The fill grows from the far end: a fraction of 0.3 covers 0.7 to 1.
            low[axis] = 1.0f - fraction;
        } else {
            high[axis] = fraction;
        }
        fill->SetAnchors(low, high);
    }
    if (RectTransform* handle = handleRect.Get()) {
        glm::vec2 low(0.0f), high(1.0f);
        // Both anchors share one point along the axis, so the handle marks a position instead of
        // spanning a stretch as the fill does.
        low[axis] = high[axis] = reverse ? 1.0f - fraction : fraction;
        handle->SetAnchors(low, high);
    }
}

void Slider::DescribeState(nlohmann::json& state) const {
    Selectable::DescribeState(state);
    state["value"] = value;
    state["minValue"] = minValue;
    state["maxValue"] = maxValue;
    state["wholeNumbers"] = wholeNumbers;
}

}  // namespace engine::ui
