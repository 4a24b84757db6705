/*
 * Finds the mesh through the MeshFilter on the same object at each call, so a replaced mesh is
 * picked up without any notice to the renderer.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

namespace engine::render {

const Mesh* MeshRenderer::GetMesh() const {
    const auto* filter = Owner().GetComponent<MeshFilter>();
    // Null both without a filter and with a filter that holds no mesh.
    return filter ? filter->mesh.get() : nullptr;
}

Bounds MeshRenderer::LocalBounds() const {
    const Mesh* mesh = GetMesh();
    return mesh ? mesh->LocalBounds() : Bounds{};
}

}  // namespace engine::render
