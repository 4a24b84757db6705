#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Color.h"
#include "engine/ui/Forward.h"

namespace engine::ui {

// Base of everything drawn on a canvas: a colour and whether pointer rays stop on it.
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    RectTransform* GetRectTransform() const;
    // The nearest canvas at or above this object, or none.
    Canvas* GetCanvas() const;

    void DescribeState(nlohmann::json& state) const override;
};

}  // namespace engine::ui
