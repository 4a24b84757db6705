#pragma once

#include "engine/core/Component.h"
#include "engine/render/Bounds.h"
#include "engine/render/Forward.h"

#include <memory>
#include <vector>

namespace engine::render {

// Something drawn: material slots and bounds. Drawn only while enabled and active in the
// hierarchy; its bounds are valid either way, so a model can be measured while it is hidden.
class Renderer : public Component {
public:
    // One slot per sub-mesh. Replacing the list is how a renderer changes its look.
    std::vector<std::shared_ptr<Material>> materials;

    // The first slot's material, or none.
    std::shared_ptr<Material> FirstMaterial() const;
    // The first slot's material as this renderer's own: copied into the slot the first time
    // (a fresh material when there is none), so that changing it reaches no renderer that shared
    // it. Later calls give the same copy while it stays in the slot.
    std::shared_ptr<Material> OwnMaterial();
    // Bounds in the object's own space; empty at the origin when there is nothing to draw.
    virtual Bounds LocalBounds() const = 0;
    // The axis-aligned box around the local bounds after the object's world transform.
    Bounds WorldBounds() const;
    bool IsVisible() const { return IsActiveAndEnabled(); }

    void DescribeState(nlohmann::json& state) const override;

private:
    std::shared_ptr<Material> ownMaterial;
};

}  // namespace engine::render
