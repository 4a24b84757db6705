#pragma once

#include "engine/core/Forward.h"
#include "engine/render/Forward.h"
#include "engine/render/Renderer.h"

#include <vector>

namespace engine::render {

// Draws the mesh of the MeshFilter on the same object.
class MeshRenderer : public Renderer {
public:
    // The mesh of the object's MeshFilter, or none.
    const Mesh* GetMesh() const;
    Bounds LocalBounds() const override;

    // The enabled mesh renderers on active objects of `world`, in the order they became so, so
    // that the GPU backend finds what to draw without walking the scene each frame.
    static const std::vector<MeshRenderer*>& Live(const World& world);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine::render
