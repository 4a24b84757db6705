/*
 * Reports the held mesh's name and vertex count as state, adding neither key when there is no
 * mesh.
 */
#include "engine/render/MeshFilter.h"

#include "engine/render/Mesh.h"

#include <nlohmann/json.hpp>

namespace engine::render {

void MeshFilter::DescribeState(nlohmann::json& state) const {
    if (!mesh) return;
    state["mesh"] = mesh->name;
    state["vertices"] = mesh->VertexCount();
}

}  // namespace engine::render
