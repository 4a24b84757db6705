#pragma once

namespace engine::physics {

class BoxCollider;
class Collider;
class MeshCollider;
class PhysicsWorld;
struct RaycastHit;
enum class QueryTriggers;

}  // namespace engine::physics
