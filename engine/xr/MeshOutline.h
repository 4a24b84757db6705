#pragma once

#include "engine/core/Component.h"

#include <glm/vec4.hpp>

#include <vector>

namespace engine::xr {

// The mesh outline effect: while enabled, an outline is drawn around the meshes of its object and
// its descendants (engine/gpu's OutlinePass), in its colour (as written to the picture) and width.
class MeshOutline : public Component {
public:
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    // In screen pixels.
    float width = 2.0f;

    // Drawn: enabled on an active object.
    bool IsShown() const { return IsActiveAndEnabled(); }

    void DescribeState(nlohmann::json& state) const override;

    // The shown outlines of `world`, in the order they came to be shown, so that the GPU
    // backend finds them without walking the scene for each view.
    static const std::vector<MeshOutline*>& Live(const World& world);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine::xr
