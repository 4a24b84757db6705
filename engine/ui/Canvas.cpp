#include "engine/ui/Canvas.h"

#include "engine/core/SceneObject.h"

#include <nlohmann/json.hpp>

namespace engine::ui {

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
