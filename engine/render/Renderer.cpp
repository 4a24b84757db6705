#include "engine/render/Renderer.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"

#include <nlohmann/json.hpp>

namespace engine::render {

std::shared_ptr<Material> Renderer::FirstMaterial() const {
    return materials.empty() ? nullptr : materials.front();
}

Bounds Renderer::WorldBounds() const {
    return LocalBounds().Transformed(GetTransform().LocalToWorldMatrix());
}

void Renderer::DescribeState(nlohmann::json& state) const {
    nlohmann::json names = nlohmann::json::array();
    for (const auto& material : materials) names.push_back(material ? material->name : "");
    state["materials"] = std::move(names);
    const Bounds bounds = WorldBounds();
    state["boundsCenter"] = {bounds.center.x, bounds.center.y, bounds.center.z};
    state["boundsSize"] = {bounds.Size().x, bounds.Size().y, bounds.Size().z};
}

}  // namespace engine::render
