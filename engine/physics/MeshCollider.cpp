/*
 * Decides which mesh a collider stands for, its own before the filter's. Setters raise the shape
 * version; a changed filter mesh does not, so PhysicsWorld compares Mesh() with the mesh it last
 * built from.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

#include <nlohmann/json.hpp>

namespace engine::physics {

std::shared_ptr<const render::Mesh> MeshCollider::Mesh() const {
    if (sharedMesh) return sharedMesh;
    const render::MeshFilter* found = filter.Get();
    // A copy of the collider (a template's) comes with the original's handle.
    if (found == nullptr || &found->Owner() != &Owner()) {
        found = Owner().GetComponent<render::MeshFilter>();
        filter = found;
    }
    return found ? found->mesh : nullptr;
}

void MeshCollider::SetSharedMesh(std::shared_ptr<const render::Mesh> mesh) {
    // Passing null hands the choice back to the object's MeshFilter.
    sharedMesh = std::move(mesh);
    ShapeChanged();
}

void MeshCollider::SetConvex(bool value) {
    convex = value;
    ShapeChanged();
}

void MeshCollider::DescribeState(nlohmann::json& state) const {
    // Mesh() may look up and store the filter handle even in this const call.
    const auto mesh = Mesh();
    state["mesh"] = mesh ? mesh->name : "";
    state["convex"] = convex;
}

}  // namespace engine::physics
