#pragma once

#include "engine/core/Handle.h"
#include "engine/ui/Event.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value between a minimum and a maximum (a seek bar). The value is kept within the range,
// and whole when `WholeNumbers` is set; changing the range re-clamps it and reports a change.
class Slider : public Selectable {
public:
    Event<float> onValueChanged;
    // The fill and the handle follow the value along the slider's direction.
    Handle<RectTransform> fillRect;
    Handle<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;

    float MinValue() const { return minValue; }
    float MaxValue() const { return maxValue; }
    bool WholeNumbers() const { return wholeNumbers; }
    float Value() const { return value; }
    void SetMinValue(float minimum);
    void SetMaxValue(float maximum);
    void SetWholeNumbers(bool whole);
    void SetValue(float newValue);
    void SetValueWithoutNotify(float newValue);
    // The value as a fraction of the range, 0 when the range is empty.
    float NormalizedValue() const;
    void SetNormalizedValue(float fraction);

    void DescribeState(nlohmann::json& state) const override;

protected:
    void Awake() override { UpdateVisuals(); }

private:
    void Set(float newValue, Notify notify);
    float Clamp(float input) const;
    void UpdateVisuals();

    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    float value = 0.0f;
};

}  // namespace engine::ui
