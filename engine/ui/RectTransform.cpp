/*
 * Turns anchors, pivot, anchored position and size delta into a rectangle and a local position.
 * The setters store their values and call Relayout, which caches the rectangle, moves the
 * transform if there is a parent rectangle and recurses into the children when needed.
 * RefreshRects does the same for the cached rectangles alone and leaves transforms untouched. A
 * parent's rectangle must be stored before its children are visited, because they read it through
 * LocalRect.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <glm/mat4x4.hpp>
#include <nlohmann/json.hpp>

namespace engine::ui {

SceneObject& RectTransform::CreateObject(World& world, std::string name, SceneObject* parent) {
    SceneObject& object = world.CreateObject(std::move(name), parent);
    object.AddComponent<RectTransform>();
    return object;
}

void RectTransform::SetAnchoredPosition(glm::vec2 value) {
    anchoredPosition = value;
    Relayout(Propagation::WhenChanged);
}

void RectTransform::SetSizeDelta(glm::vec2 value) {
    sizeDelta = value;
    Relayout(Propagation::WhenChanged);
}

void RectTransform::SetAnchorMin(glm::vec2 value) {
    anchorMin = value;
    Relayout(Propagation::WhenChanged);
}

void RectTransform::SetAnchorMax(glm::vec2 value) {
    anchorMax = value;
    Relayout(Propagation::WhenChanged);
}

void RectTransform::SetAnchors(glm::vec2 minimum, glm::vec2 maximum) {
    // Both anchors are stored before the single relayout, so children are never laid out against a
    // half-changed span.
    anchorMin = minimum;
    anchorMax = maximum;
    Relayout(Propagation::WhenChanged);
}

void RectTransform::SetPivot(glm::vec2 value) {
    pivot = value;
    Relayout(Propagation::WhenChanged);
}

void RectTransform::StretchToParent() {
    anchorMin = glm::vec2(0.0f);
    anchorMax = glm::vec2(1.0f);
    anchoredPosition = glm::vec2(0.0f);
    sizeDelta = glm::vec2(0.0f);
    Relayout(Propagation::WhenChanged);
}

glm::vec2 RectTransform::OffsetMin() const {
    // With anchored position 10, size delta 100 and pivot 0.5, the lower offset is -40 and the
    // upper one 60.
    return anchoredPosition - sizeDelta * pivot;
}

glm::vec2 RectTransform::OffsetMax() const {
    return anchoredPosition + sizeDelta * (glm::vec2(1.0f) - pivot);
}

void RectTransform::SetOffsetMin(glm::vec2 value) {
    glm::vec2 offset = value - OffsetMin();
    sizeDelta -= offset;
    // Moves the pivot by its share so that the opposite edge stays put. Raising the lower offset
    // from -40 to -20 in the case above gives size delta 80 and position 20, and the upper offset
    // is still 60.
    anchoredPosition += offset * (glm::vec2(1.0f) - pivot);
    Relayout(Propagation::WhenChanged);
}

void RectTransform::SetOffsetMax(glm::vec2 value) {
    glm::vec2 offset = value - OffsetMax();
    sizeDelta += offset;
    anchoredPosition += offset * pivot;
    Relayout(Propagation::WhenChanged);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int index = static_cast<int>(axis);
    const RectTransform* parentRect = ParentRect();
    float parentSize = parentRect ? parentRect->LocalRect().Size()[index] : 0.0f;
    // Under a parent 200 wide with anchors 0 and 1, a size of 150 needs a delta of -50. Without a
    // parent rectangle the delta is the size itself.
    sizeDelta[index] = size - parentSize * (anchorMax[index] - anchorMin[index]);
    Relayout(Propagation::WhenChanged);
}

const RectTransform* RectTransform::ParentRect() const {
    // Looks at the direct parent only: an object without a RectTransform in between breaks the
    // chain, and the anchors then span nothing.
    SceneObject* parent = Owner().Parent();
    return parent ? parent->GetComponent<RectTransform>() : nullptr;
}

ui::Rect RectTransform::ComputeRect(const RectTransform* parentRect) const {
    glm::vec2 parentSize = parentRect ? parentRect->LocalRect().Size() : glm::vec2(0.0f);
    // For a parent 200 wide, anchors 0.25 and 0.75 and delta 20, the width is 100 + 20 = 120.
    // Pivot 0.5 then puts the left edge at -60.
    glm::vec2 size = parentSize * (anchorMax - anchorMin) + sizeDelta;
    glm::vec2 minimum = -pivot * size;
    return {minimum.x, minimum.y, size.x, size.y};
}

ui::Rect RectTransform::LocalRect() const {
    return laidOut ? rect : ComputeRect(ParentRect());
}

glm::vec2 RectTransform::ComputePosition(const RectTransform* parentRect) const {
    if (!parentRect) return anchoredPosition;
    ui::Rect parent = parentRect->LocalRect();
    // The reference point lies between the anchors at the pivot's fraction. A parent from -100 to
    // 100 with anchors 0.25 and 0.75 and pivot 0 gives -100 + 200 * 0.25 = -50.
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
    return {corner(low.x, low.y), corner(low.x, high.y), corner(high.x, high.y),
            corner(high.x, low.y)};
}

void RectTransform::Relayout(Propagation propagation) {
    const RectTransform* parentRect = ParentRect();
    ui::Rect previous = rect;
    bool wasLaidOut = laidOut;
    // Stored first, since the children below compute against this cached value.
    rect = ComputeRect(parentRect);
    laidOut = true;
    if (parentRect) {  // a root rectangle is placed by its transform
        glm::vec2 position = ComputePosition(parentRect);
        GetTransform().localPosition.x = position.x;
        GetTransform().localPosition.y = position.y;
    }
    // Children are placed against this rectangle's size and pivot, not against its position.
    if (propagation == Propagation::WhenChanged && wasLaidOut && rect == previous) return;
    SceneObject& owner = Owner();
    for (std::size_t index = 0; index < owner.ChildCount(); ++index) {
        if (auto* childRect = owner.Child(index).GetComponent<RectTransform>()) {
            childRect->Relayout(propagation);
        }
    }
}

void RectTransform::RefreshRects() {
    ui::Rect previous = rect;
    bool wasLaidOut = laidOut;
    rect = ComputeRect(ParentRect());
    laidOut = true;
    // The rectangles below were laid out against this one: when it kept its size and pivot
    // (a card with point anchors, say), they are still right.
    if (wasLaidOut && rect == previous) return;
    SceneObject& owner = Owner();
    for (std::size_t index = 0; index < owner.ChildCount(); ++index) {
        if (auto* childRect = owner.Child(index).GetComponent<RectTransform>()) {
            childRect->RefreshRects();
        }
    }
}

void RectTransform::DescribeState(nlohmann::json& state) const {
    ui::Rect rect = LocalRect();
    state["anchoredPosition"] = {anchoredPosition.x, anchoredPosition.y};
    state["sizeDelta"] = {sizeDelta.x, sizeDelta.y};
    state["anchorMin"] = {anchorMin.x, anchorMin.y};
    state["anchorMax"] = {anchorMax.x, anchorMax.y};
    state["pivot"] = {pivot.x, pivot.y};
    state["size"] = {rect.width, rect.height};
}

}  // namespace engine::ui
