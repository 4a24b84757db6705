#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Event.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Rect.h"

#include <glm/vec2.hpp>

namespace engine::ui {

// A scroll view: `content` moves inside `viewport` (its own rectangle when none is set), kept
// within it as a clamped scroll view keeps it. The normalised position runs from 0 to 1 on each
// axis: 0 is the left and the bottom, 1 the right and the top. Content that fits the viewport
// stays put and reads 0 (or 1 when it hangs below the viewport's bottom).
class ScrollRect : public Component {
public:
    Handle<RectTransform> content;
    Handle<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    // Raised with the normalised position whenever the content moves.
    Event<glm::vec2> onValueChanged;

    glm::vec2 NormalizedPosition() const;
    float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
    float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
    // Each value is clamped to 0..1; an axis whose content fits does not move.
    void SetNormalizedPosition(glm::vec2 position);
    void SetHorizontalNormalizedPosition(float value);
    void SetVerticalNormalizedPosition(float value);

    Scrollbar* HorizontalScrollbar() const;
    Scrollbar* VerticalScrollbar() const;
    // Links a scrollbar: moving it scrolls the view; scrolling moves it and sizes its handle.
    void SetHorizontalScrollbar(Scrollbar* scrollbar);
    void SetVerticalScrollbar(Scrollbar* scrollbar);

    void DescribeState(nlohmann::json& state) const override;

protected:
    void LateUpdate() override;

private:
    struct Bounds {
        glm::vec2 min{0.0f};
        glm::vec2 max{0.0f};
        glm::vec2 Size() const { return max - min; }
    };

    RectTransform* ViewRect() const;
    Bounds ViewBounds() const;
    // The content's bounds in the viewport's space, grown to the viewport's size when smaller.
    Bounds ContentBounds() const;
    float AxisPosition(int axis) const;
    void SetAxisPosition(int axis, float value);
    // Moves the content by `delta` given in the viewport's space.
    void MoveContent(glm::vec2 delta);
    void ClampContent();
    void UpdateScrollbars();
    void Report();
    void Link(Handle<Scrollbar>& slot, Subscription& listener, Scrollbar* scrollbar, int axis);

    Handle<Scrollbar> horizontalScrollbar;
    Handle<Scrollbar> verticalScrollbar;
    Subscription horizontalListener;
    Subscription verticalListener;
    glm::vec2 lastReported{-1.0f};
    bool updatingScrollbars = false;
};

}  // namespace engine::ui
