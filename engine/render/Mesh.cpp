/*
 * Computes figures derived from a mesh's geometry: the box around its positions, stored until the
 * next recalculation, and its triangle count, worked out on each call.
 */
#include "engine/render/Mesh.h"

#include <glm/common.hpp>

namespace engine::render {

void Mesh::RecalculateBounds() {
    if (positions.empty()) {
        bounds = Bounds{};
        return;
    }
    // Starting from a real position rather than zero keeps the origin out of the box when the mesh
    // lies away from it.
    glm::vec3 low = positions.front();
    glm::vec3 high = positions.front();
    for (const glm::vec3& position : positions) {
        low = glm::min(low, position);
        high = glm::max(high, position);
    }
    bounds = Bounds::FromMinMax(low, high);
}

std::size_t Mesh::TriangleCount() const {
    std::size_t count = 0;
    for (const SubMesh& subMesh : subMeshes) {
        // Integer division drops an unfinished triangle per sub-mesh: 7 indices count as 2.
        if (subMesh.topology == Topology::Triangles) count += subMesh.indexCount / 3;
    }
    return count;
}

}  // namespace engine::render
