#pragma once

#include "engine/core/Component.h"

#include <cstdint>
#include <vector>

namespace engine::physics {

// A shape that ray and sphere queries can hit while it is enabled and its object is active. It
// is on its object's layer and follows its object's transform (read before each query).
class Collider : public Component {
public:
    // Trigger colliders are skipped by queries made with QueryTriggers::Ignore.
    bool isTrigger = false;

    // False for colliders that only the character and trigger logic sees (the rig's capsule).
    virtual bool HitByQueries() const { return true; }

    // Changes whenever the shape's own settings change, so that queries rebuild it.
    std::uint64_t ShapeVersion() const { return shapeVersion; }

    // The live colliders of a world (enabled, on active objects), in the order they came live;
    // queries read these instead of walking the scene.
    static const std::vector<Collider*>& Live(const World& world);

protected:
    void ShapeChanged() { ++shapeVersion; }
    // A collider that overrides these must call them.
    void OnEnable() override;
    void OnDisable() override;

private:
    std::uint64_t shapeVersion = 0;
};

}  // namespace engine::physics
