#pragma once

#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"

#include <glm/vec3.hpp>

namespace engine::physics {

// Where a query met a collider.
struct RaycastHit {
    glm::vec3 point{0.0f};
    // The surface normal at the point, in world space.
    glm::vec3 normal{0.0f};
    // From the query's origin along its direction.
    float distance = 0.0f;
    Handle<Collider> collider;
    Handle<SceneObject> object;
};

}  // namespace engine::physics
