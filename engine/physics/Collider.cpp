/*
 * Enabling enters a collider in its world's LiveComponents list and disabling takes it out;
 * PhysicsWorld::SyncColliders copies that list on each pass.
 */
#include "engine/physics/Collider.h"

#include "engine/core/LiveComponents.h"
#include "engine/core/World.h"

namespace engine::physics {

const std::vector<Collider*>& Collider::Live(const World& world) {
    return LiveComponents<Collider>::In(world);
}

void Collider::OnEnable() {
    LiveComponents<Collider>::Add(*this);
}

void Collider::OnDisable() {
    LiveComponents<Collider>::Remove(*this);
}

}  // namespace engine::physics
