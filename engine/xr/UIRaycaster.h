#pragma once

#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Forward.h"
#include "engine/ui/ScrollRect.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <optional>

namespace engine::xr {

// Where a ray met a canvas: the top-most element that takes pointer rays under the point.
struct UIRaycastResult {
    Handle<SceneObject> element;
    // The scroll view the element lies in, when there is one.
    Handle<ui::ScrollRect> scrollRect;
    glm::vec3 worldPoint{0.0f};
    float distance = 0.0f;
};

// Controller rays into world-space canvases. A ray meets a root canvas on its plane and hits
// the last-drawn element with a raycast-target graphic under the point, inside the rectangle of
// every scroll view's viewport above it (the parts of a list scrolled out of view are not hit).
// Every active root canvas in world space is reachable; its layer must be in the ray's mask. The
// event camera of world-space canvases is the main camera (Camera::Main()).
// A ray skips each branch of a canvas whose bounds (RectTransform::SubtreeBounds) its point
// misses, with the same hit as a walk of every object.
class UIRaycaster {
public:
    // Walk::Everything visits every active object: the reference the bounds are checked against.
    enum class Walk { SkipOutsideBounds, Everything };

    // The hit on `canvas` within `maxDistance`.
    static std::optional<UIRaycastResult> Raycast(const ui::Canvas& canvas, const glm::vec3& origin,
                                                  const glm::vec3& direction, float maxDistance,
                                                  unsigned layerMask,
                                                  Walk walk = Walk::SkipOutsideBounds);
    // The nearest hit on any reachable canvas of the world.
    static std::optional<UIRaycastResult> RaycastAll(const World& world, const glm::vec3& origin,
                                                     const glm::vec3& direction, float maxDistance,
                                                     unsigned layerMask);
};

}  // namespace engine::xr
