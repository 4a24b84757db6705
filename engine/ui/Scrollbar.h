#pragma once

#include "engine/core/Handle.h"
#include "engine/ui/Event.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

enum class ScrollbarDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A scroll position from 0 to 1 and the handle's size as a fraction of the track. With a scroll
// view linked, a vertical bar reads 0 at the bottom and 1 at the top.
class Scrollbar : public Selectable {
public:
    Event<float> onValueChanged;
    Handle<RectTransform> handleRect;
    ScrollbarDirection direction = ScrollbarDirection::LeftToRight;

    float Value() const { return value; }
    // Clamped to 0..1 and, with steps, to the nearest step.
    void SetValue(float newValue);
    void SetValueWithoutNotify(float newValue);
    float Size() const { return size; }
    void SetSize(float newSize);
    // 0 or 1: continuous; more: the value snaps to that many evenly spaced positions.
    int NumberOfSteps() const { return numberOfSteps; }
    void SetNumberOfSteps(int steps);

    void DescribeState(nlohmann::json& state) const override;

protected:
    void Awake() override { UpdateVisuals(); }

private:
    void Set(float newValue, Notify notify);
    float Clamp(float input) const;
    void UpdateVisuals();

    float value = 0.0f;
    float size = 0.2f;
    int numberOfSteps = 0;
};

}  // namespace engine::ui
