#include "engine/xr/UIRaycaster.h"

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace engine::xr {
namespace {

bool Contains(const SceneObject& object, const glm::vec3& worldPoint) {
    auto* rect = object.GetComponent<ui::RectTransform>();
    if (rect == nullptr) return false;
    glm::vec3 local = object.transform.InverseTransformPoint(worldPoint);
    ui::Rect bounds = rect->LocalRect();
    return local.x >= bounds.Min().x && local.x <= bounds.Max().x && local.y >= bounds.Min().y &&
           local.y <= bounds.Max().y;
}

// The scroll view whose viewport `object` is, or none.
ui::ScrollRect* ScrollViewOfViewport(const SceneObject& object) {
    for (const SceneObject* at = object.Parent(); at != nullptr; at = at->Parent()) {
        if (auto* scroll = at->GetComponent<ui::ScrollRect>()) {
            ui::RectTransform* viewport =
                scroll->viewport ? scroll->viewport.Get() : at->GetComponent<ui::RectTransform>();
            if (viewport && &viewport->Owner() == &object) return scroll;
            return nullptr;
        }
    }
    return nullptr;
}

struct Search {
    glm::vec3 point;
    SceneObject* element = nullptr;
    ui::ScrollRect* scroll = nullptr;
};

void Visit(SceneObject& object, ui::ScrollRect* scroll, Search& search) {
    if (!object.ActiveInHierarchy()) return;
    if (ui::ScrollRect* clipping = ScrollViewOfViewport(object)) {
        if (!Contains(object, search.point)) return;
        scroll = clipping;
    }
    if (auto* own = object.GetComponent<ui::ScrollRect>(); own && !scroll) scroll = own;
    auto* graphic = object.GetComponent<ui::Graphic>();
    if (graphic && graphic->IsActiveAndEnabled() && graphic->raycastTarget &&
        Contains(object, search.point)) {
        // Later in the walk is drawn later, on top.
        search.element = &object;
        search.scroll = scroll;
    }
    for (SceneObject* child : object.Children()) Visit(*child, scroll, search);
}

}  // namespace

std::optional<UIRaycastResult> UIRaycaster::Raycast(const ui::Canvas& canvasComponent,
                                                    const glm::vec3& origin,
                                                    const glm::vec3& direction, float maxDistance,
                                                    unsigned layerMask) {
    SceneObject& owner = canvasComponent.Owner();
    const int layer = owner.layer;
    if (layer < 0 || layer > 31 || (layerMask & (1u << static_cast<unsigned>(layer))) == 0)
        return std::nullopt;
    const float length = glm::length(direction);
    if (!(length > 0.0f)) return std::nullopt;
    const glm::vec3 unit = direction / length;
    const Transform& canvas = owner.transform;
    const glm::vec3 normal = canvas.Forward();
    const float facing = glm::dot(unit, normal);
    if (std::abs(facing) < 1e-6f) return std::nullopt;
    const float distance = glm::dot(canvas.Position() - origin, normal) / facing;
    if (!(distance >= 0.0f) || distance > maxDistance) return std::nullopt;

    Search search{origin + unit * distance};
    Visit(owner, nullptr, search);
    if (search.element == nullptr) return std::nullopt;
    UIRaycastResult result;
    result.element = search.element;
    result.scrollRect = search.scroll;
    result.worldPoint = search.point;
    result.distance = distance;
    return result;
}

std::optional<UIRaycastResult> UIRaycaster::RaycastAll(const World& world, const glm::vec3& origin,
                                                       const glm::vec3& direction,
                                                       float maxDistance, unsigned layerMask) {
    std::optional<UIRaycastResult> nearest;
    for (ui::Canvas* canvas : world.FindAll<ui::Canvas>()) {
        if (!canvas->IsActiveAndEnabled() || canvas->renderMode != ui::RenderMode::WorldSpace)
            continue;
        // A nested canvas draws within its root, which the walk covers.
        if (!canvas->IsRootCanvas()) continue;
        auto hit = Raycast(*canvas, origin, direction, maxDistance, layerMask);
        if (hit && (!nearest || hit->distance < nearest->distance)) nearest = hit;
    }
    return nearest;
}

}  // namespace engine::xr
