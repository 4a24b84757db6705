#pragma once

#include "engine/core/Forward.h"
#include "engine/physics/Forward.h"
#include "engine/physics/RaycastHit.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace engine::physics {

// Whether a query may hit trigger colliders.
enum class QueryTriggers { Collide, Ignore };

constexpr unsigned ALL_LAYERS = 0xFFFFFFFFu;

// Collision queries over the colliders of one world. Before each query the colliders are read
// from the scene: enabled colliders on active objects take part, on their object's layer, at
// their object's current pose. There are no dynamics.
class PhysicsWorld {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The physics world made for `world`, or none.
    static PhysicsWorld* For(const World& world);

    // The nearest hit along the ray within `maxDistance`, on a layer of `layerMask`. Mesh
    // colliders are hit only on their front faces; a ray that starts inside a box does not hit it.
    std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                      float maxDistance = std::numeric_limits<float>::infinity(),
                                      unsigned layerMask = ALL_LAYERS,
                                      QueryTriggers triggers = QueryTriggers::Collide);
    // The first collider that a sphere of `radius` meets when swept along the ray.
    std::optional<RaycastHit> SphereCast(const glm::vec3& origin, float radius,
                                         const glm::vec3& direction,
                                         float maxDistance = std::numeric_limits<float>::infinity(),
                                         unsigned layerMask = ALL_LAYERS,
                                         QueryTriggers triggers = QueryTriggers::Collide);
    // Every collider that touches or lies inside the sphere.
    std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius,
                                         unsigned layerMask = ALL_LAYERS,
                                         QueryTriggers triggers = QueryTriggers::Collide);

    // The colliders (character capsules included) that touch or lie inside `collider`, itself
    // excepted; a trigger volume's test. With a `tag`, only those of objects with that tag: the
    // others are passed over before their contact is worked out.
    std::vector<Collider*> Overlapping(const Collider& collider, std::string_view tag = {});
    // Sweeps the character's capsule along `motion`, sliding along what it meets, and moves its
    // object; the collision flags (collision_flags).
    unsigned MoveCharacter(CharacterController& character, const glm::vec3& motion);

    // Reads the colliders from the scene now; queries do this themselves. A triangle mesh's shape
    // is built once per mesh and shared by its colliders: at once for a small mesh, on a worker of
    // the shared WorkerPool for a large one, whose colliders take part once it is ready. A scale
    // change scales the shared shape in place and rebuilds nothing.
    void SyncColliders();

    // How many triangle-mesh shapes were built so far, for tests and benchmarks.
    std::size_t MeshShapesBuilt() const;

private:
    struct Implementation;
    World& world;
    std::unique_ptr<Implementation> implementation;
};

}  // namespace engine::physics
