#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Color.h"

#include <glm/vec2.hpp>

namespace engine::ui {

// An outline drawn around the graphic of its object while the component is enabled
// (Component::SetEnabled switches it).
class Outline : public Component {
public:
    Color effectColor{0.0f, 0.0f, 0.0f, 0.5f};
    glm::vec2 effectDistance{1.0f, -1.0f};
    bool useGraphicAlpha = true;

    void DescribeState(nlohmann::json& state) const override;
};

}  // namespace engine::ui
