#pragma once

#include "engine/core/Handle.h"
#include "engine/physics/Collider.h"
#include "engine/render/Forward.h"

#include <memory>

namespace engine::render {}

namespace engine::physics {

// The triangles of a mesh, or with `Convex` their convex hull. Without a mesh of its own it takes
// the mesh of the object's MeshFilter (read at each query, so a filter filled later is seen; the
// filter is found once and kept while it lives).
class MeshCollider : public Collider {
public:
    // The mesh set here, else the object's MeshFilter mesh; none when neither is there.
    std::shared_ptr<const render::Mesh> Mesh() const;
    void SetSharedMesh(std::shared_ptr<const render::Mesh> mesh);

    bool Convex() const { return convex; }
    void SetConvex(bool value);

    void DescribeState(nlohmann::json& state) const override;

private:
    std::shared_ptr<const render::Mesh> sharedMesh;
    mutable Handle<const render::MeshFilter> filter;
    bool convex = false;
};

}  // namespace engine::physics
