/*
 * Keeps a list of enabled canvases per world, which the enable and disable calls maintain, and
 * finds the head of a canvas tree by climbing the parents.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

namespace engine::ui {
namespace {

// Main thread only, as every lifecycle call.
std::map<const World*, std::vector<Canvas*>>& Registry() {
    static std::map<const World*, std::vector<Canvas*>> registry;
    return registry;
}

}  // namespace

const std::vector<Canvas*>& Canvas::Live(const World& world) {
    // Looking up a world without canvases adds an empty list. Don't keep the reference: OnDisable
    // erases the list along with its last canvas.
    return Registry()[&world];
}

void Canvas::OnEnable() {
    Registry()[&GetWorld()].push_back(this);
}

void Canvas::OnDisable() {
    auto found = Registry().find(&GetWorld());
    if (found == Registry().end()) return;
    std::erase(found->second, this);
    if (found->second.empty()) Registry().erase(found);
}

Canvas& Canvas::RootCanvas() {
    Canvas* root = this;
    // Climbs to the very top instead of stopping at the first hit, so with canvases A over B over
    // this one the result is A.
    for (SceneObject* object = Owner().Parent(); object; object = object->Parent()) {
        if (auto* canvas = object->GetComponent<Canvas>()) root = canvas;
    }
    return *root;
}

bool Canvas::IsRootCanvas() const {
    for (SceneObject* object = Owner().Parent(); object; object = object->Parent()) {
        if (object->GetComponent<Canvas>()) return false;
    }
    return true;
}

void Canvas::DescribeState(nlohmann::json& state) const {
    state["renderMode"] =
        renderMode == RenderMode::WorldSpace ? "WorldSpace" : "ScreenSpaceOverlay";
    state["sortingOrder"] = sortingOrder;
    state["overrideSorting"] = overrideSorting;
}

}  // namespace engine::ui
