#pragma once

#include "engine/render/Bounds.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace engine::render {

enum class Topology { Points, Lines, Triangles };

// A range of the mesh's index list drawn with one material slot of its renderer.
struct SubMesh {
    std::uint32_t indexStart = 0;
    std::uint32_t indexCount = 0;
    Topology topology = Topology::Triangles;
};

// Geometry kept on the CPU: vertex attributes of equal length (normals, uvs and colours may be
// empty), an index list and its sub-meshes. Call RecalculateBounds after changing positions.
class Mesh {
public:
    std::string name;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> colors;
    std::vector<std::uint32_t> indices;
    std::vector<SubMesh> subMeshes;

    // The box around every position, in the mesh's own space; empty at the origin without any.
    const Bounds& LocalBounds() const { return bounds; }
    void RecalculateBounds();
    std::size_t VertexCount() const { return positions.size(); }
    // The number of whole triangles over every triangle sub-mesh.
    std::size_t TriangleCount() const;

private:
    Bounds bounds;
};

}  // namespace engine::render
