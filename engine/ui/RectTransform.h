#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Rect.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <optional>
#include <string>

namespace engine::ui {

enum class Axis { Horizontal = 0, Vertical = 1 };

// The layout rectangle of a UI object, relative to its parent's rectangle: anchors (fractions of
// the parent's rectangle), the pivot (a fraction of its own), the anchored position (pivot from
// the anchor reference point) and the size delta (size beyond the anchors' span). Every UI object
// carries one. When the parent carries one too, the object's transform takes the pivot's place
// in the parent's rectangle as its local x and y (z stays), so world positions and bounds follow
// the layout. Each rectangle keeps its last layout; a change lays out the children again only when
// the rectangle itself changed, so moving an object touches that object alone. A rectangle that
// never woke (its object was never active) and was never laid out only keeps what is set on it:
// a template built under an inactive object is laid out once, when it first becomes active.
class RectTransform : public Component {
public:
    RectTransform() = default;
    RectTransform(const RectTransform&) = default;
    ~RectTransform() override { LeaveCount(); }

    // A scene object with a rect transform, for builders of UI.
    static SceneObject& CreateObject(World& world, std::string name, SceneObject* parent = nullptr);
    // The object's rectangle, or none. Builders give a UI object its rectangle first, so that one
    // is found without a search through the object's components.
    static RectTransform* Of(const SceneObject& object);

    glm::vec2 AnchoredPosition() const { return anchoredPosition; }
    glm::vec2 SizeDelta() const { return sizeDelta; }
    glm::vec2 AnchorMin() const { return anchorMin; }
    glm::vec2 AnchorMax() const { return anchorMax; }
    glm::vec2 Pivot() const { return pivot; }
    void SetAnchoredPosition(glm::vec2 value);
    void SetSizeDelta(glm::vec2 value);
    void SetAnchorMin(glm::vec2 value);
    void SetAnchorMax(glm::vec2 value);
    void SetAnchors(glm::vec2 minimum, glm::vec2 maximum);
    void SetPivot(glm::vec2 value);
    // Stretches over the whole parent rectangle with no offsets.
    void StretchToParent();

    // Edges relative to the anchors: lower-left (offsetMin) and upper-right (offsetMax).
    glm::vec2 OffsetMin() const;
    glm::vec2 OffsetMax() const;
    void SetOffsetMin(glm::vec2 value);
    void SetOffsetMax(glm::vec2 value);
    // Sets the size along one axis, keeping the anchors (the size delta takes the difference).
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The rectangle in the object's own space: the pivot is the origin.
    ui::Rect LocalRect() const;
    float Width() const { return LocalRect().width; }
    float Height() const { return LocalRect().height; }
    // The pivot's place in the parent's space (the parent's pivot is the origin there).
    glm::vec2 PositionInParent() const;
    // Lower-left, upper-left, upper-right, lower-right corners in world space.
    std::array<glm::vec3, 4> WorldCorners() const;

    // Writes the layout into the transform of this object and all its descendants.
    void ApplyLayout() { Relayout(Propagation::Always); }

    // A rectangle in this object's space holding this rectangle and every rectangle below it,
    // inactive ones included, for searches that skip what a point cannot meet. None when
    // something below cannot be bounded in the plane: an object without a rectangle, or one
    // turned out of its parent's plane. Kept until a rectangle or the children below change.
    const std::optional<ui::Rect>& SubtreeBounds() const;
    // For code that moves, turns or scales a UI object's transform itself rather than through
    // its layout: the bounds above it are taken again.
    void MarkMoved() { InvalidateBounds(ParentRect()); }

    void DescribeState(nlohmann::json& state) const override;
    // The copy is laid out when it wakes, as a new rectangle is.
    std::unique_ptr<Component> Clone() const override;

protected:
    // The rectangles below were laid out as they were set, and each wakes with its own Awake:
    // an object waking lays out itself, and its children only when its rectangle moved. One laid
    // out while it slept (a copy of a laid-out template) has followed every change since.
    void Awake() override {
        awake = true;
        if (!laidOut) Relayout(Propagation::WhenChanged);
    }
    void OnParentChanged() override {
        LeaveCount();
        RefreshRects();
    }
    void OnChildAdded() override { InvalidateBounds(ParentRect()); }

private:
    enum class Propagation { WhenChanged, Always };

    const RectTransform* ParentRect() const;
    ui::Rect ComputeRect(const RectTransform* parentRect) const;
    glm::vec2 ComputePosition(const RectTransform* parentRect) const;
    // Takes the new rectangle and place; the children follow when the rectangle moved or resized.
    void Relayout(Propagation propagation);
    // A setter's layout: none yet for a rectangle still waiting for its first one.
    void Changed();
    // After a move to another parent: the rectangles follow, the transforms stay where they are.
    void RefreshRects();
    // This rectangle's bounds and those above it that were taken are to be taken again.
    void InvalidateBounds(const RectTransform* parentRect);
    // Whether this rectangle, laid out, keeps its size and place while its parent's point at
    // `anchor` stays where it is: both anchors at that point, nothing infinite or undefined.
    bool HangsAt(glm::vec2 anchor) const;
    // Just laid out against `parentRect`: counts itself among the parent's hung children, or
    // tells the parent that they no longer all hang from one point.
    void CountPlace(const RectTransform* parentRect);
    // No longer among the children its last parent counted as hung.
    void LeaveCount();

    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    ui::Rect rect;         // valid once laidOut
    bool laidOut = false;  // before its first layout the rectangle is computed on each read
    bool awake = false;
    // Bounds taken imply bounds taken below, so an invalidation stops at the first rectangle
    // above whose bounds were not taken.
    mutable std::optional<ui::Rect> subtreeBounds;
    mutable bool boundsTaken = false;
    // What the last walk of the children found, kept up by each child's own layout since: every
    // child has a rectangle, laid out against this one and hung from its point at `childAnchor`
    // (a grid of cards at the top left of a growing content), `hungCount` of them; a child that
    // comes counts itself in once laid out, one that goes counts itself out. A change of this
    // rectangle that keeps that point in place then moves none of them, and they are not walked (a
    // page of cards added to a grid of a thousand).
    mutable bool childrenHung = false;
    mutable std::size_t hungCount = 0;
    glm::vec2 childAnchor{0.0f};
    Handle<const RectTransform> countedBy;  // the parent whose `hungCount` counts this one
};

}  // namespace engine::ui
