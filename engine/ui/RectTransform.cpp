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
    ApplyLayout();
}

void RectTransform::SetSizeDelta(glm::vec2 value) {
    sizeDelta = value;
    ApplyLayout();
}

void RectTransform::SetAnchorMin(glm::vec2 value) {
    anchorMin = value;
    ApplyLayout();
}

void RectTransform::SetAnchorMax(glm::vec2 value) {
    anchorMax = value;
    ApplyLayout();
}

void RectTransform::SetAnchors(glm::vec2 minimum, glm::vec2 maximum) {
    anchorMin = minimum;
    anchorMax = maximum;
    ApplyLayout();
}

void RectTransform::SetPivot(glm::vec2 value) {
    pivot = value;
    ApplyLayout();
}

void RectTransform::StretchToParent() {
    anchorMin = glm::vec2(0.0f);
    anchorMax = glm::vec2(1.0f);
    anchoredPosition = glm::vec2(0.0f);
    sizeDelta = glm::vec2(0.0f);
    ApplyLayout();
}

glm::vec2 RectTransform::OffsetMin() const {
    return anchoredPosition - sizeDelta * pivot;
}

glm::vec2 RectTransform::OffsetMax() const {
    return anchoredPosition + sizeDelta * (glm::vec2(1.0f) - pivot);
}

void RectTransform::SetOffsetMin(glm::vec2 value) {
    glm::vec2 offset = value - OffsetMin();
    sizeDelta -= offset;
    anchoredPosition += offset * (glm::vec2(1.0f) - pivot);
    ApplyLayout();
}

void RectTransform::SetOffsetMax(glm::vec2 value) {
    glm::vec2 offset = value - OffsetMax();
    sizeDelta += offset;
    anchoredPosition += offset * pivot;
    ApplyLayout();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int index = static_cast<int>(axis);
    const RectTransform* parentRect = ParentRect();
    float parentSize = parentRect ? parentRect->LocalRect().Size()[index] : 0.0f;
    sizeDelta[index] = size - parentSize * (anchorMax[index] - anchorMin[index]);
    ApplyLayout();
}

const RectTransform* RectTransform::ParentRect() const {
    SceneObject* parent = Owner().Parent();
    return parent ? parent->GetComponent<RectTransform>() : nullptr;
}

ui::Rect RectTransform::LocalRect() const {
    const RectTransform* parentRect = ParentRect();
    glm::vec2 parentSize = parentRect ? parentRect->LocalRect().Size() : glm::vec2(0.0f);
    glm::vec2 size = parentSize * (anchorMax - anchorMin) + sizeDelta;
    glm::vec2 minimum = -pivot * size;
    return {minimum.x, minimum.y, size.x, size.y};
}

glm::vec2 RectTransform::PositionInParent() const {
    const RectTransform* parentRect = ParentRect();
    if (!parentRect) return anchoredPosition;
    ui::Rect parent = parentRect->LocalRect();
    glm::vec2 reference =
        parent.Min() + parent.Size() * (anchorMin + (anchorMax - anchorMin) * pivot);
    return reference + anchoredPosition;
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

void RectTransform::ApplyOwn() {
    if (!ParentRect()) return;  // a root rectangle is placed by its transform
    glm::vec2 position = PositionInParent();
    GetTransform().localPosition.x = position.x;
    GetTransform().localPosition.y = position.y;
}

void RectTransform::ApplyLayout() {
    ApplyOwn();
    // Children anchored to this rectangle move when it changes size or pivot.
    for (SceneObject* child : Owner().Children()) {
        if (auto* childRect = child->GetComponent<RectTransform>()) childRect->ApplyLayout();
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
