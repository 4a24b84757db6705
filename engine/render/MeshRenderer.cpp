#include "engine/render/MeshRenderer.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

#include <algorithm>
#include <map>

namespace engine::render {
namespace {

// Main thread only, as every lifecycle call.
std::map<const World*, std::vector<MeshRenderer*>>& Registry() {
    static std::map<const World*, std::vector<MeshRenderer*>> registry;
    return registry;
}

}  // namespace

const std::vector<MeshRenderer*>& MeshRenderer::Live(const World& world) {
    return Registry()[&world];
}

void MeshRenderer::OnEnable() {
    Renderer::OnEnable();
    Registry()[&GetWorld()].push_back(this);
}

void MeshRenderer::OnDisable() {
    Renderer::OnDisable();
    auto found = Registry().find(&GetWorld());
    if (found == Registry().end()) return;
    std::erase(found->second, this);
    if (found->second.empty()) Registry().erase(found);
}

const Mesh* MeshRenderer::GetMesh() const {
    const auto* filter = Owner().GetComponent<MeshFilter>();
    return filter ? filter->mesh.get() : nullptr;
}

Bounds MeshRenderer::LocalBounds() const {
    const Mesh* mesh = GetMesh();
    return mesh ? mesh->LocalBounds() : Bounds{};
}

}  // namespace engine::render
