#pragma once

#include "engine/render/Forward.h"
#include "engine/render/Renderer.h"

namespace engine::render {

// Draws the mesh of the MeshFilter on the same object.
class MeshRenderer : public Renderer {
public:
    // The mesh of the object's MeshFilter, or none.
    const Mesh* GetMesh() const;
    Bounds LocalBounds() const override;
};

}  // namespace engine::render
