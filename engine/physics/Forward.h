/*
 * Forward declarations that let headers name physics types without their full definitions.
 */
#pragma once

namespace engine::physics {

class BoxCollider;
class CharacterController;
class Collider;
class MeshCollider;
class PhysicsWorld;
struct RaycastHit;
class TriggerVolume;
enum class QueryTriggers;

}  // namespace engine::physics
