/*
 * Looks up the rectangle and canvas that a drawn component belongs to and reports its colour and
 * raycast flag.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

#include <nlohmann/json.hpp>

namespace engine::ui {

RectTransform* Graphic::GetRectTransform() const {
    return RectTransform::Of(Owner());
}

Canvas* Graphic::GetCanvas() const {
    // Starts at the object itself, so a canvas beside the graphic wins over one on a parent.
    for (SceneObject* object = &Owner(); object; object = object->Parent()) {
        if (auto* canvas = object->GetComponent<Canvas>()) return canvas;
    }
    return nullptr;
}

void Graphic::DescribeState(nlohmann::json& state) const {
    state["color"] = color.ToBytes();
    state["raycastTarget"] = raycastTarget;
}

}  // namespace engine::ui
