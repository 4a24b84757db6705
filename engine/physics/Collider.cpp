/*
 * Keeps one list of live colliders per world, which the enable and disable callbacks maintain and
 * the physics queries read.
 */
#include "engine/physics/Collider.h"

#include "engine/core/World.h"

#include <algorithm>
#include <map>

namespace engine::physics {
namespace {

// Main thread only, as every lifecycle call.
std::map<const World*, std::vector<Collider*>>& Registry() {
    static std::map<const World*, std::vector<Collider*>> registry;
    return registry;
}

}  // namespace

const std::vector<Collider*>& Collider::Live(const World& world) {
    // The reference holds until the world's last collider is disabled, as OnDisable then erases
    // the list.
    return Registry()[&world];
}

void Collider::OnEnable() {
    Registry()[&GetWorld()].push_back(this);
}

void Collider::OnDisable() {
    auto found = Registry().find(&GetWorld());
    if (found == Registry().end()) return;
    std::erase(found->second, this);
    if (found->second.empty()) Registry().erase(found);
}

}  // namespace engine::physics
