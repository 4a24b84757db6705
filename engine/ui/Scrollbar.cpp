/*
 * Keeps a scroll value in 0..1, snapped to steps when there are any, and shows it through the
 * anchors of a handle. Both value setters end in Set, which stores and redraws before it raises
 * onValueChanged, so a listener already finds the new state. An unchanged value raises nothing, so
 * a listener that writes the same value back starts no loop.
 */
#include "engine/ui/Scrollbar.h"

#include "engine/ui/RectTransform.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace engine::ui {

float Scrollbar::Clamp(float input) const {
    float clamped = std::clamp(input, 0.0f, 1.0f);
    if (numberOfSteps > 1) {
        // With 5 steps there are 4 gaps, so 0.6 becomes round(2.4) / 4 = 0.5. A single step is
        // excluded above because it would divide by zero.
        clamped = std::round(clamped * (numberOfSteps - 1)) / (numberOfSteps - 1);
    }
    return clamped;
}

void Scrollbar::Set(float newValue, Notify notify) {
    float clamped = Clamp(newValue);
    if (clamped == value) return;
    value = clamped;
    UpdateVisuals();
    if (notify == Notify::Yes) onValueChanged.Invoke(value);
}

void Scrollbar::SetValue(float newValue) {
    Set(newValue, Notify::Yes);
}

void Scrollbar::SetValueWithoutNotify(float newValue) {
    Set(newValue, Notify::No);
}

void Scrollbar::SetSize(float newSize) {
    size = std::clamp(newSize, 0.0f, 1.0f);
    UpdateVisuals();
}

void Scrollbar::SetNumberOfSteps(int steps) {
    numberOfSteps = std::max(steps, 0);
    Set(value, Notify::Yes);
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    RectTransform* handle = handleRect.Get();
    if (!handle) return;
    int axis =
        direction == ScrollbarDirection::LeftToRight || direction == ScrollbarDirection::RightToLeft
            ? 0
            : 1;
    bool reverse = direction == ScrollbarDirection::RightToLeft ||
                   direction == ScrollbarDirection::TopToBottom;
    // The handle travels only over the part of the track it does not cover, so at value 1 it ends
    // exactly at 1. Value 0.25 with size 0.2 starts at 0.2, or at 1 - 0.2 - 0.2 = 0.6 when
    // reversed.
    float start = value * (1.0f - size);
    if (reverse) start = 1.0f - start - size;
    glm::vec2 low(0.0f), high(1.0f);
    low[axis] = start;
    high[axis] = start + size;
    handle->SetAnchors(low, high);
}

void Scrollbar::DescribeState(nlohmann::json& state) const {
    Selectable::DescribeState(state);
    state["value"] = value;
    state["size"] = size;
}

}  // namespace engine::ui
