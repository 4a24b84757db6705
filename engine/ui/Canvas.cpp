/*
 * Keeps the list of live canvases and answers which canvas is the root of a tree. IsRootCanvas
 * caches its walk up the parents against two counters, one for parent changes and one for canvases
 * made or destroyed; a move of either forces a new walk.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/LiveComponents.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <nlohmann/json.hpp>

namespace engine::ui {

const std::vector<Canvas*>& Canvas::Live(const World& world) {
    return LiveComponents<Canvas>::In(world);
}

void Canvas::OnEnable() {
    LiveComponents<Canvas>::Add(*this);
}

void Canvas::OnDisable() {
    LiveComponents<Canvas>::Remove(*this);
}

// Walks to the very top without stopping at the first hit, so the last canvas found is the
// top-most.
Canvas& Canvas::RootCanvas() {
    Canvas* root = this;
    for (SceneObject* object = Owner().Parent(); object; object = object->Parent()) {
        if (auto* canvas = object->GetComponent<Canvas>()) root = canvas;
    }
    return *root;
}

Canvas::Canvas() {
    // Relaxed order is enough: the counter only signals a change and publishes no other data.
    canvasChanges.fetch_add(1, std::memory_order_relaxed);
}

// Copies field by field and leaves rootCheck unchecked; a new field must be added here to be
// copied.
Canvas::Canvas(const Canvas& other)
    : Component(other),
      renderMode(other.renderMode),
      sortingOrder(other.sortingOrder),
      overrideSorting(other.overrideSorting),
      worldCamera(other.worldCamera) {
    canvasChanges.fetch_add(1, std::memory_order_relaxed);
}

Canvas::~Canvas() {
    canvasChanges.fetch_add(1, std::memory_order_relaxed);
}

bool Canvas::IsRootCanvas() const {
    const std::uint64_t moves = SceneObject::ParentChanges();
    const std::uint64_t canvases = canvasChanges.load(std::memory_order_relaxed);
    if (rootCheck.checked && rootCheck.parentChanges == moves &&
        rootCheck.canvasChanges == canvases) {
        return rootCheck.root;
    }
    bool root = true;
    for (SceneObject* object = Owner().Parent(); object && root; object = object->Parent()) {
        if (object->GetComponent<Canvas>()) root = false;
    }
    rootCheck = {moves, canvases, true, root};
    return root;
}

void Canvas::DescribeState(nlohmann::json& state) const {
    state["renderMode"] =
        renderMode == RenderMode::WorldSpace ? "WorldSpace" : "ScreenSpaceOverlay";
    state["sortingOrder"] = sortingOrder;
    state["overrideSorting"] = overrideSorting;
}

}  // namespace engine::ui
