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

Canvas& Canvas::RootCanvas() {
    Canvas* root = this;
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
