/*
 * Looks the mesh up in the MeshFilter beside it on every call, so a swapped mesh shows at once,
 * and enters or leaves the world's live list as it is enabled or disabled.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/LiveComponents.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

namespace engine::render {

const std::vector<MeshRenderer*>& MeshRenderer::Live(const World& world) {
    return LiveComponents<MeshRenderer>::In(world);
}

void MeshRenderer::OnEnable() {
    Renderer::OnEnable();
    LiveComponents<MeshRenderer>::Add(*this);
}

void MeshRenderer::OnDisable() {
    Renderer::OnDisable();
    LiveComponents<MeshRenderer>::Remove(*this);
}

// The pointer is borrowed: the filter's shared_ptr owns the mesh, so don't keep it across a mesh
// change.
const Mesh* MeshRenderer::GetMesh() const {
    const auto* filter = Owner().GetComponent<MeshFilter>();
    return filter ? filter->mesh.get() : nullptr;
}

Bounds MeshRenderer::LocalBounds() const {
    const Mesh* mesh = GetMesh();
    return mesh ? mesh->LocalBounds() : Bounds{};
}

}  // namespace engine::render
