#include "engine/xr/UIRaycaster.h"

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <cmath>

namespace engine::xr {
namespace {

bool Inside(const ui::Rect& bounds, const glm::vec3& local) {
    return local.x >= bounds.Min().x && local.x <= bounds.Max().x && local.y >= bounds.Min().y &&
           local.y <= bounds.Max().y;
}

// An object's rectangle is looked up once and passed along: a search of its components.
bool Contains(const ui::RectTransform* rect, const glm::vec3& local) {
    return rect != nullptr && Inside(rect->LocalRect(), local);
}

// False only when nothing at or below the object of `rect` can be under the point.
bool MayHold(const ui::RectTransform* rect, const glm::vec3& local, UIRaycaster::Walk walk) {
    if (walk == UIRaycaster::Walk::Everything) return true;
    if (rect == nullptr) return true;
    const std::optional<ui::Rect>& bounds = rect->SubtreeBounds();
    return !bounds || Inside(*bounds, local);
}

// A point of the parent's space in the object's own space; none when the object is flattened.
std::optional<glm::vec3> IntoLocal(const Transform& transform, const glm::vec3& point) {
    const glm::vec3 scale = transform.localScale;
    if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) return std::nullopt;
    return (glm::inverse(transform.localRotation) * (point - transform.localPosition)) / scale;
}

struct Search {
    UIRaycaster::Walk walk;
    SceneObject* element = nullptr;
    ui::ScrollRect* scroll = nullptr;
};

// Walks down from the canvas with the point carried into each object's own space, so each
// object costs one step whatever its depth, and a branch whose bounds the point misses costs
// one test. `clip` is the scroll view whose viewport this object is, if it is one.
void Visit(SceneObject& object, const ui::RectTransform* rect, const glm::vec3& local,
           ui::ScrollRect* scroll, ui::ScrollRect* clip, Search& search) {
    if (clip != nullptr) {
        if (!Contains(rect, local)) return;
        scroll = clip;
    }
    auto* own = object.GetComponent<ui::ScrollRect>();
    if (own && !scroll) scroll = own;
    auto* graphic = object.GetComponent<ui::Graphic>();
    if (graphic && graphic->Enabled() && graphic->raycastTarget && Contains(rect, local)) {
        // Later in the walk is drawn later, on top.
        search.element = &object;
        search.scroll = scroll;
    }
    const SceneObject* viewport = nullptr;
    if (own) viewport = own->viewport ? &own->viewport->Owner() : &object;
    if (viewport == &object) {
        // A scroll view without a viewport clips to itself.
        if (!Contains(rect, local)) return;
        scroll = own;
    }
    for (SceneObject* child : object.Children()) {
        if (!child->ActiveSelf()) continue;
        auto childLocal = IntoLocal(child->transform, local);
        if (!childLocal) continue;
        const auto* childRect = child->GetComponent<ui::RectTransform>();
        if (!MayHold(childRect, *childLocal, search.walk)) continue;
        Visit(*child, childRect, *childLocal, scroll, child == viewport ? own : nullptr, search);
    }
}

}  // namespace

std::optional<UIRaycastResult> UIRaycaster::Raycast(const ui::Canvas& canvasComponent,
                                                    const glm::vec3& origin,
                                                    const glm::vec3& direction, float maxDistance,
                                                    unsigned layerMask, Walk walk) {
    SceneObject& owner = canvasComponent.Owner();
    const int layer = owner.layer;
    if (layer < 0 || layer > 31 || (layerMask & (1u << static_cast<unsigned>(layer))) == 0)
        return std::nullopt;
    const float length = glm::length(direction);
    if (!(length > 0.0f)) return std::nullopt;
    const glm::vec3 unit = direction / length;
    // One walk up the canvas's parents for its facing, its place and the point's local position:
    // a frame asks every canvas of the room (each avatar's name tag among them) for each ray.
    const auto [toWorld, rotation] = owner.transform.WorldPlacement();
    const glm::vec3 normal = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    const float facing = glm::dot(unit, normal);
    if (std::abs(facing) < 1e-6f) return std::nullopt;
    const float distance = glm::dot(glm::vec3(toWorld[3]) - origin, normal) / facing;
    if (!(distance >= 0.0f) || distance > maxDistance) return std::nullopt;

    const glm::vec3 point = origin + unit * distance;
    const glm::vec3 local = glm::vec3(glm::inverse(toWorld) * glm::vec4(point, 1.0f));
    const auto* rect = owner.GetComponent<ui::RectTransform>();
    if (!MayHold(rect, local, walk)) return std::nullopt;
    Search search{walk};
    Visit(owner, rect, local, nullptr, nullptr, search);
    if (search.element == nullptr) return std::nullopt;
    UIRaycastResult result;
    result.element = search.element;
    result.scrollRect = search.scroll;
    result.worldPoint = point;
    result.distance = distance;
    return result;
}

std::optional<UIRaycastResult> UIRaycaster::RaycastAll(const World& world, const glm::vec3& origin,
                                                       const glm::vec3& direction,
                                                       float maxDistance, unsigned layerMask) {
    std::optional<UIRaycastResult> nearest;
    // The first canvas of each branch: a root canvas's own walk covers what lies below it,
    // nested canvases included, so its elements are not walked twice; a canvas below another
    // canvas, enabled or not, is left to that one's walk.
    for (ui::Canvas* canvas : ui::Canvas::Live(world)) {
        if (canvas->renderMode != ui::RenderMode::WorldSpace || !canvas->IsRootCanvas()) continue;
        auto hit = Raycast(*canvas, origin, direction, maxDistance, layerMask);
        if (hit && (!nearest || hit->distance < nearest->distance)) nearest = hit;
    }
    return nearest;
}

}  // namespace engine::xr
