/*
 * Manages a renderer's material slots, derives its world bounds from the subclass's local bounds
 * and describes both as JSON. Materials may be shared between renderers, so OwnMaterial swaps a
 * private copy into the first slot before a caller changes it.
 */
#include "engine/render/Renderer.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"

#include <nlohmann/json.hpp>

namespace engine::render {

std::shared_ptr<Material> Renderer::FirstMaterial() const {
    return materials.empty() ? nullptr : materials.front();
}

std::shared_ptr<Material> Renderer::OwnMaterial() {
    // The slot must still hold the copy made earlier; if another material was put there, a new
    // copy is made from that one. The null test matters because an empty slot would otherwise
    // equal an ownMaterial not yet made, and null would be returned.
    if (!materials.empty() && materials.front() && materials.front() == ownMaterial)
        return ownMaterial;
    // The copy has its own colour and vectors but still points to the same texture.
    ownMaterial = FirstMaterial() ? std::make_shared<Material>(*FirstMaterial())
                                  : std::make_shared<Material>();
    if (materials.empty()) {
        materials.push_back(ownMaterial);
    } else {
        materials.front() = ownMaterial;
    }
    return ownMaterial;
}

Bounds Renderer::WorldBounds() const {
    return LocalBounds().Transformed(GetTransform().LocalToWorldMatrix());
}

void Renderer::DescribeState(nlohmann::json& state) const {
    nlohmann::json names = nlohmann::json::array();
    // An empty slot is listed as "", so positions in the array match slot numbers.
    for (const auto& material : materials) names.push_back(material ? material->name : "");
    state["materials"] = std::move(names);
    // Shader properties only where a material has some, so plain renderers stay short.
    nlohmann::json vectors = nlohmann::json::object();
    for (const auto& material : materials) {
        if (!material) continue;
        // Entries are keyed by material name, so materials with the same name share one entry and
        // the later slot's value wins for a property both have.
        for (const auto& [property, value] : material->vectors)
            vectors[material->name][property] = {value.x, value.y, value.z, value.w};
    }
    if (!vectors.empty()) state["materialVectors"] = std::move(vectors);
    const Bounds bounds = WorldBounds();
    state["boundsCenter"] = {bounds.center.x, bounds.center.y, bounds.center.z};
    state["boundsSize"] = {bounds.Size().x, bounds.Size().y, bounds.Size().z};
}

}  // namespace engine::render
