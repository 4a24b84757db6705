#pragma once

#include "engine/physics/Collider.h"

#include <glm/vec3.hpp>

namespace engine::physics {

// Which sides of the capsule touched something during the last Move.
namespace collision_flags {
constexpr unsigned NONE = 0;
constexpr unsigned SIDES = 1;
constexpr unsigned ABOVE = 2;
constexpr unsigned BELOW = 4;
}  // namespace collision_flags

// An upright capsule that walks: Move sweeps it through the colliders of the scene (triggers
// aside) and slides it along what it meets, keeping `skinWidth` away from surfaces. It is a
// collider that trigger volumes see; ray, sphere and overlap queries pass through it, as the rig
// casts from inside its own capsule.
class CharacterController : public Collider {
public:
    // Gap kept between the capsule and what it touches, in metres.
    float skinWidth = 0.08f;

    float Height() const { return height; }
    float Radius() const { return radius; }
    const glm::vec3& Center() const { return center; }
    // The height is never less than the diameter.
    void SetHeight(float value);
    void SetRadius(float value);
    void SetCenter(const glm::vec3& value);

    // Moves the object by `motion` (world) as far as the scene lets it; the collision flags.
    unsigned Move(const glm::vec3& motion);
    bool IsGrounded() const { return (lastFlags & collision_flags::BELOW) != 0; }
    unsigned CollisionFlags() const { return lastFlags; }

    bool HitByQueries() const override { return false; }
    void DescribeState(nlohmann::json& state) const override;

private:
    float height = 2.0f;
    float radius = 0.5f;
    glm::vec3 center{0.0f, 1.0f, 0.0f};
    unsigned lastFlags = collision_flags::NONE;
};

}  // namespace engine::physics
