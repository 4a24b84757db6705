/*
 * Lays out rectangles against their parents from anchors, pivot and size, and keeps the results.
 * Setters go through Changed, which runs Relayout down the tree once the rectangle is awake or
 * laid out; RefreshRects recomputes rectangles without moving transforms. Two caches save work. A
 * parent remembers when all its children hang at one anchor point, so that a resize which leaves
 * that point in place can skip them. Each rectangle also remembers the bounds of its subtree until
 * InvalidateBounds clears them upwards.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <glm/common.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace engine::ui {

SceneObject& RectTransform::CreateObject(World& world, std::string name, SceneObject* parent) {
    SceneObject& object = world.CreateObject(std::move(name), parent);
    object.AddComponent<RectTransform>();
    return object;
}

std::unique_ptr<Component> RectTransform::Clone() const {
    auto copy = std::make_unique<RectTransform>(*this);
    // These fields describe the original's place in its own tree. A copy that kept countedBy could
    // later lower the count of a parent that never counted it.
    copy->awake = false;
    copy->boundsTaken = false;
    copy->subtreeBounds.reset();
    copy->childrenHung = false;
    copy->countedBy.Reset();
    return copy;
}

RectTransform* RectTransform::Of(const SceneObject& object) {
    const auto& components = object.Components();
    if (!components.empty()) {
        Component& first = *components.front();
        // A shortcut past the general lookup. Only an exact type match permits the static_cast; a
        // derived or destroyed component falls through to GetComponent.
        if (typeid(first) == typeid(RectTransform) && !first.IsDestroyed()) {
            return static_cast<RectTransform*>(&first);
        }
    }
    return object.GetComponent<RectTransform>();
}

void RectTransform::Changed() {
    // LocalRect also answers before the first layout, so bounds may already have been taken from
    // the old values and are cleared even here.
    if (!awake && !laidOut) {
        // Nothing below was laid out against it yet: its first layout takes what is set now.
        InvalidateBounds(ParentRect());
        return;
    }
    Relayout(Propagation::WhenChanged);
}

void RectTransform::SetAnchoredPosition(glm::vec2 value) {
    anchoredPosition = value;
    Changed();
}

void RectTransform::SetSizeDelta(glm::vec2 value) {
    sizeDelta = value;
    Changed();
}

void RectTransform::SetAnchorMin(glm::vec2 value) {
    anchorMin = value;
    Changed();
}

void RectTransform::SetAnchorMax(glm::vec2 value) {
    anchorMax = value;
    Changed();
}

// Both anchors are set before the single layout, so no child is placed against a half-made change.
void RectTransform::SetAnchors(glm::vec2 minimum, glm::vec2 maximum) {
    anchorMin = minimum;
    anchorMax = maximum;
    Changed();
}

void RectTransform::SetPivot(glm::vec2 value) {
    pivot = value;
    Changed();
}

void RectTransform::StretchToParent() {
    anchorMin = glm::vec2(0.0f);
    anchorMax = glm::vec2(1.0f);
    anchoredPosition = glm::vec2(0.0f);
    sizeDelta = glm::vec2(0.0f);
    Changed();
}

// The lower-left corner measured from the parent's anchorMin point. On one axis, position 10, size
// delta 40 and pivot 0.5 give -10 here and 30 for OffsetMax.
glm::vec2 RectTransform::OffsetMin() const {
    return anchoredPosition - sizeDelta * pivot;
}

glm::vec2 RectTransform::OffsetMax() const {
    return anchoredPosition + sizeDelta * (glm::vec2(1.0f) - pivot);
}

// Moves one corner and leaves OffsetMax alone. From position 10, size delta 40 and pivot 0.5,
// setting 0 gives an offset of 10, size delta 30 and position 15, so OffsetMax is still 30.
void RectTransform::SetOffsetMin(glm::vec2 value) {
    glm::vec2 offset = value - OffsetMin();
    sizeDelta -= offset;
    anchoredPosition += offset * (glm::vec2(1.0f) - pivot);
    Changed();
}

// The mirror case: OffsetMin stays, because the position takes the pivot's share of the growth.
void RectTransform::SetOffsetMax(glm::vec2 value) {
    glm::vec2 offset = value - OffsetMax();
    sizeDelta += offset;
    anchoredPosition += offset * pivot;
    Changed();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int index = static_cast<int>(axis);
    const RectTransform* parentRect = ParentRect();
    float parentSize = parentRect ? parentRect->LocalRect().Size()[index] : 0.0f;
    // Solves the size formula of ComputeRect for the size delta. In a parent 200 wide with anchors
    // 0 and 1, a size of 150 needs -50. Without a parent rectangle the delta is the size itself.
    sizeDelta[index] = size - parentSize * (anchorMax[index] - anchorMin[index]);
    Changed();
}

const RectTransform* RectTransform::ParentRect() const {
    SceneObject* parent = Owner().Parent();
    // Looks one level up only. Under a parent without a rectangle this one counts as a root, even
    // if there is a rectangle further up.
    return parent ? Of(*parent) : nullptr;
}

ui::Rect RectTransform::ComputeRect(const RectTransform* parentRect) const {
    glm::vec2 parentSize = parentRect ? parentRect->LocalRect().Size() : glm::vec2(0.0f);
    glm::vec2 size = parentSize * (anchorMax - anchorMin) + sizeDelta;
    // The pivot is the origin of local space: width 100 with pivot 0.25 runs from -25 to 75. Sizes
    // are not clamped, so a strongly negative size delta gives a negative width or height.
    glm::vec2 minimum = -pivot * size;
    return {minimum.x, minimum.y, size.x, size.y};
}

ui::Rect RectTransform::LocalRect() const {
    // Before the first layout this computes on the spot, going up through parents until one is
    // laid out or there is none.
    return laidOut ? rect : ComputeRect(ParentRect());
}

glm::vec2 RectTransform::ComputePosition(const RectTransform* parentRect) const {
    if (!parentRect) return anchoredPosition;
    ui::Rect parent = parentRect->LocalRect();
    // With separate anchors the reference lies between them at the pivot's fraction. A parent 200
    // wide with pivot 0.5 starts at -100; both anchors at 1 put the reference at 100, while
    // anchors 0 and 1 with pivot 0.5 put it at 0.
    glm::vec2 reference =
        parent.Min() + parent.Size() * (anchorMin + (anchorMax - anchorMin) * pivot);
    return reference + anchoredPosition;
}

glm::vec2 RectTransform::PositionInParent() const {
    return ComputePosition(ParentRect());
}

std::array<glm::vec3, 4> RectTransform::WorldCorners() const {
    ui::Rect rect = LocalRect();
    glm::mat4 toWorld = GetTransform().LocalToWorldMatrix();
    auto corner = [&](float x, float y) {
        return glm::vec3(toWorld * glm::vec4(x, y, 0.0f, 1.0f));
    };
    glm::vec2 low = rect.Min(), high = rect.Max();
    // Order: lower left, upper left, upper right, lower right, as seen in the rectangle's own
    // plane.
    return {corner(low.x, low.y), corner(low.x, high.y), corner(high.x, high.y),
            corner(high.x, low.y)};
}

void RectTransform::Relayout(Propagation propagation) {
    const RectTransform* parentRect = ParentRect();
    ui::Rect previous = rect;
    bool wasLaidOut = laidOut;
    rect = ComputeRect(parentRect);
    laidOut = true;
    bool moved = false;
    if (parentRect) {  // a root rectangle is placed by its transform
        glm::vec2 position = ComputePosition(parentRect);
        // Only x and y come from the layout; the depth stays as it was set.
        glm::vec3& local = GetTransform().localPosition;
        moved = local.x != position.x || local.y != position.y;
        local.x = position.x;
        local.y = position.y;
    }
    // A mere move counts too, since it shifts this subtree within the parent's bounds.
    if (moved || !wasLaidOut || rect != previous) InvalidateBounds(parentRect);
    // Must come before the early returns: changed anchors can leave the rectangle equal and still
    // take it off the parent's shared anchor point.
    CountPlace(parentRect);
    // Children are placed against this rectangle's size and pivot, not against its position.
    if (propagation == Propagation::WhenChanged && wasLaidOut && rect == previous) return;
    SceneObject& owner = Owner();
    // A count that differs from the number of children means that some child is not accounted for,
    // so the shortcut is not taken.
    if (propagation == Propagation::WhenChanged && wasLaidOut && childrenHung &&
        hungCount == owner.ChildCount()) {
        // Children with a fixed size depend on this rectangle only through the shared anchor
        // point. With pivot 0.5 and anchor 0.5, growing from 100 to 200 keeps the point at 0 and
        // the children stay. With anchor 0 it moves from -50 to -100 and they must follow.
        glm::vec2 before = previous.Min() + previous.Size() * childAnchor;
        glm::vec2 after = rect.Min() + rect.Size() * childAnchor;
        // `after` needs no test, as it equals a finite `before` whenever the shortcut applies.
        bool finite = std::isfinite(previous.width) && std::isfinite(previous.height) &&
                      std::isfinite(rect.width) && std::isfinite(rect.height) &&
                      std::isfinite(before.x) && std::isfinite(before.y);
        if (finite && before == after) return;
    }
    // The children count themselves again as they are laid out below.
    childrenHung = false;
    // Without children this stays true, leaving a count of 0 at anchor zero. A later child either
    // joins that count or ends it in CountPlace.
    bool hung = true;
    bool anchorTaken = false;
    glm::vec2 anchor{0.0f};
    for (std::size_t index = 0; index < owner.ChildCount(); ++index) {
        auto* childRect = Of(owner.Child(index));
        if (childRect == nullptr) {
            hung = false;  // a child without a rectangle cannot count itself out when it goes
            continue;
        }
        childRect->Relayout(propagation);
        // Comes after the child's layout, so children past the first misfit are still placed.
        if (!hung) continue;
        if (!anchorTaken) {
            anchor = childRect->anchorMin;
            anchorTaken = true;
        }
        hung = childRect->HangsAt(anchor);
        childRect->countedBy = this;
    }
    if (hung) {
        childrenHung = true;
        childAnchor = anchor;
        hungCount = owner.ChildCount();
    }
}

// Equal anchors make the size independent of the parent's size. Values that are not finite are
// ruled out because the comparison of anchor points in Relayout could not be relied on for them.
bool RectTransform::HangsAt(glm::vec2 anchor) const {
    auto finite = [](glm::vec2 value) { return std::isfinite(value.x) && std::isfinite(value.y); };
    return laidOut && anchorMin == anchor && anchorMax == anchor && finite(anchor) &&
           finite(pivot) && finite(sizeDelta) && finite(anchoredPosition);
}

// Keeps the parent's count right when one child is laid out by itself. A misfit switches the
// shortcut off until the parent's next full pass over its children; a fitting newcomer leaves its
// former parent's count and joins this one.
void RectTransform::CountPlace(const RectTransform* parentRect) {
    if (parentRect == nullptr || !parentRect->childrenHung) return;
    if (!HangsAt(parentRect->childAnchor)) {
        parentRect->childrenHung = false;
    } else if (countedBy.Get() != parentRect) {
        LeaveCount();
        countedBy = parentRect;
        ++parentRect->hungCount;
    }
}

void RectTransform::LeaveCount() {
    if (const RectTransform* counted = countedBy.Get()) {
        // A count is used only while childrenHung is set and is rebuilt by a full pass, so
        // otherwise there is nothing to lower.
        if (counted->childrenHung && counted->hungCount > 0) --counted->hungCount;
    }
    countedBy.Reset();
}

// Brings rectangles up to date under a new parent but, unlike Relayout, writes no transform
// positions.
void RectTransform::RefreshRects() {
    ui::Rect previous = rect;
    bool wasLaidOut = laidOut;
    const RectTransform* parentRect = ParentRect();
    rect = ComputeRect(parentRect);
    laidOut = true;
    // Its place under the new parent changes that parent's bounds whatever its own rectangle.
    InvalidateBounds(parentRect);
    // The transforms below stay where they were: they are laid out against this rectangle again
    // before a change of it is taken to leave them in place.
    childrenHung = false;
    // The rectangles below were laid out against this one: when it kept its size and pivot
    // (a card with point anchors, say), they are still right.
    if (wasLaidOut && rect == previous) return;
    SceneObject& owner = Owner();
    for (std::size_t index = 0; index < owner.ChildCount(); ++index) {
        if (auto* childRect = Of(owner.Child(index))) {
            childRect->RefreshRects();
        }
    }
}

void RectTransform::InvalidateBounds(const RectTransform* parentRect) {
    boundsTaken = false;
    // The nearest rectangle above may lie beyond objects without one.
    const SceneObject* above = Owner().Parent();
    while (above != nullptr) {
        // Reuses the parent rectangle that the caller has already looked up.
        const RectTransform* rectAbove =
            parentRect != nullptr && above == &parentRect->Owner() ? parentRect : Of(*above);
        if (rectAbove != nullptr) {
            // Nothing further up can depend on bounds that were not taken here: computing those
            // would have taken these first.
            if (!rectAbove->boundsTaken) return;
            rectAbove->boundsTaken = false;
        }
        above = above->Parent();
    }
}

// The result is in this rectangle's own space. An empty one means that no bounds can be given, not
// that the subtree is empty.
const std::optional<ui::Rect>& RectTransform::SubtreeBounds() const {
    if (boundsTaken) return subtreeBounds;
    // Set before the work, so an empty result from an early return is remembered as well.
    boundsTaken = true;
    subtreeBounds.reset();
    ui::Rect own = LocalRect();
    // Sorts the corners, since a negative size puts Max below Min.
    glm::vec2 low = glm::min(own.Min(), own.Max());
    glm::vec2 high = glm::max(own.Min(), own.Max());
    const SceneObject& owner = Owner();
    for (std::size_t index = 0; index < owner.ChildCount(); ++index) {
        const SceneObject& child = owner.Child(index);
        const Transform& transform = child.transform;
        const glm::vec3 scale = transform.localScale;
        // A flattened object is never entered by a search that carries a point down.
        if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) continue;
        const auto* childRect = Of(child);
        // Only a turn about the plane's normal keeps a point's place in the plane independent
        // of its depth.
        if (childRect == nullptr || transform.localRotation.x != 0.0f ||
            transform.localRotation.y != 0.0f)
            return subtreeBounds;
        const std::optional<ui::Rect>& below = childRect->SubtreeBounds();
        // One child without bounds leaves every rectangle that includes it without bounds too.
        if (!below) return subtreeBounds;
        const glm::vec2 corners[4] = {below->Min(),
                                      {below->x, below->y + below->height},
                                      below->Max(),
                                      {below->x + below->width, below->y}};
        // All four corners are needed because a turned child can have its extremes at any of them:
        // 100 by 20 turned a quarter spans 20 by 100.
        for (const glm::vec2& corner : corners) {
            glm::vec3 placed = transform.localPosition +
                               transform.localRotation * (glm::vec3(corner, 0.0f) * scale);
            low = glm::min(low, glm::vec2(placed));
            high = glm::max(high, glm::vec2(placed));
        }
    }
    // A point is carried down by inverse steps, so it may land a rounding off the edges that
    // the corners were carried up to.
    const glm::vec2 extent = glm::max(glm::abs(low), glm::abs(high));
    // Grows with the larger coordinate on either axis, as a turn mixes the two: an extent of 1000
    // gives about 0.1. The added constant keeps a margin when the extent is zero.
    const glm::vec2 margin = glm::vec2(std::max(extent.x, extent.y) * 1e-4f + 1e-6f);
    low -= margin;
    high += margin;
    subtreeBounds = ui::Rect{low.x, low.y, high.x - low.x, high.y - low.y};
    return subtreeBounds;
}

void RectTransform::DescribeState(nlohmann::json& state) const {
    ui::Rect rect = LocalRect();
    state["anchoredPosition"] = {anchoredPosition.x, anchoredPosition.y};
    state["sizeDelta"] = {sizeDelta.x, sizeDelta.y};
    state["anchorMin"] = {anchorMin.x, anchorMin.y};
    state["anchorMax"] = {anchorMax.x, anchorMax.y};
    state["pivot"] = {pivot.x, pivot.y};
    // The resulting size, which differs from sizeDelta when the anchors are apart.
    state["size"] = {rect.width, rect.height};
}

}  // namespace engine::ui
