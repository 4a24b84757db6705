/*
 * Answers ray, sphere, overlap and character queries over a world's colliders with Bullet's
 * collision detection, without a dynamics step. A query with usable input first syncs: live
 * colliders are matched with cached entries, shapes whose settings, scale or mesh changed are
 * rebuilt, transforms are copied and entries no longer live are dropped. It then runs a Bullet
 * test whose callback filters what it meets and finds the collider through the object's user
 * pointer. A static registry leads from a World to its PhysicsWorld.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Mesh.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

namespace engine::physics {
namespace {

// Rays and sweeps longer than this are cut here: Bullet needs finite end points.
constexpr float LONGEST_QUERY = 1.0e6f;
// An object scaled below this on one axis counts as flat, and its collider stays out of the
// collision world until it grows again.
constexpr float SMALLEST_SCALE = 1.0e-6f;

btVector3 ToBullet(const glm::vec3& value) {
    return btVector3(value.x, value.y, value.z);
}
glm::vec3 FromBullet(const btVector3& value) {
    return glm::vec3(value.x(), value.y(), value.z());
}
btQuaternion ToBullet(const glm::quat& value) {
    // btQuaternion takes w last, so the parts are passed one by one.
    return btQuaternion(value.x, value.y, value.z, value.w);
}

int LayerGroup(int layer) {
    // Layer 3 gives 8, and layer 31 the sign bit, hence the unsigned shift. A layer outside the
    // range gets no bit, so no query mask can match it, not even one with all bits set.
    if (layer < 0 || layer > 31) return 0;
    return static_cast<int>(1u << static_cast<unsigned>(layer));
}

// Guards the registry map alone; the queries take no lock.
std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<const World*, PhysicsWorld*>& Registry() {
    static std::map<const World*, PhysicsWorld*> registry;
    return registry;
}

// Sync sets the pointer on the objects it adds to the collision world. A bare probe, as in
// OverlapSphere, has none and must not be passed here.
Collider* ColliderOf(const btCollisionObject* object) {
    return static_cast<Collider*>(object->getUserPointer());
}

bool Accepts(const btCollisionObject* object, QueryTriggers triggers) {
    const Collider* collider = ColliderOf(object);
    if (!collider->HitByQueries()) return false;
    return triggers == QueryTriggers::Collide || !collider->isTrigger;
}

struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
    ClosestRay(const btVector3& from, const btVector3& to, QueryTriggers triggers)
        : ClosestRayResultCallback(from, to), triggers(triggers) {}
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                             bool normalInWorldSpace) override {
        // Returning the fraction unchanged lets the search go on as if nothing was met, so a
        // skipped collider doesn't hide what lies behind it.
        if (!Accepts(result.m_collisionObject, triggers)) return m_closestHitFraction;
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }
    QueryTriggers triggers;
};

struct ClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
    ClosestSweep(const btVector3& from, const btVector3& to, QueryTriggers triggers)
        : ClosestConvexResultCallback(from, to), triggers(triggers) {}
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                             bool normalInWorldSpace) override {
        if (!Accepts(result.m_hitCollisionObject, triggers)) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }
    QueryTriggers triggers;
};

// Collects each touching collider once, however many contact points Bullet reports for it. With
// everyCollider set, Accepts is not asked, which lets Overlapping find character capsules too.
struct Overlaps : btCollisionWorld::ContactResultCallback {
    explicit Overlaps(const btCollisionObject* probe, QueryTriggers triggers,
                      bool everyCollider = false)
        : probe(probe), triggers(triggers), everyCollider(everyCollider) {}
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* first, int,
                             int, const btCollisionObjectWrapper* second, int, int) override {
        // Bullet also reports points of pairs that are merely close. A positive distance is a gap,
        // so only touching or penetrating points count.
        if (point.getDistance() > 0.0f) return 0.0f;
        // The probe can be on either side of the pair, so the other object has to be picked by
        // comparison.
        const btCollisionObject* other = first->getCollisionObject() == probe
                                             ? second->getCollisionObject()
                                             : first->getCollisionObject();
        if (!everyCollider && !Accepts(other, triggers)) return 0.0f;
        Collider* collider = ColliderOf(other);
        if (std::find(found.begin(), found.end(), collider) == found.end())
            found.push_back(collider);
        return 0.0f;
    }
    const btCollisionObject* probe;
    QueryTriggers triggers;
    bool everyCollider;
    std::vector<Collider*> found;
};

// The nearest solid surface that a character's capsule meets; its own capsule and triggers
// are passed through.
struct CharacterSweep : btCollisionWorld::ClosestConvexResultCallback {
    CharacterSweep(const btVector3& from, const btVector3& to, const btCollisionObject* self)
        : ClosestConvexResultCallback(from, to), self(self) {}
    // Filtering happens before the shapes are tested. HitByQueries is not asked here, so another
    // character's capsule does block this one.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == self || ColliderOf(object)->isTrigger) return false;
        return ClosestConvexResultCallback::needsCollision(proxy);
    }
    const btCollisionObject* self;
};

// What a collider's Bullet object was built from, to tell when it must be rebuilt.
struct Entry {
    // Compared at each sync because the map key is a bare address, which a new collider may reuse
    // after the old one is gone.
    Handle<Collider> collider;
    std::uint64_t shapeVersion = 0;
    glm::vec3 scale{1.0f};
    std::shared_ptr<const render::Mesh> mesh;
    // The order of these four matters: the triangle tree points to the triangles, the scaled shape
    // to the unscaled one and the object to its shape. Members are destroyed last to first, so
    // each goes before what it points to.
    std::unique_ptr<btTriangleMesh> triangles;
    std::unique_ptr<btCollisionShape> unscaledShape;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;
    glm::vec3 offset{0.0f};  // the shape's centre in the object's scaled space
    // The layer bit last given to Bullet, kept to notice a change of layer.
    int group = 0;
    bool inWorld = false;
    // Mark of the current sync; an entry still unmarked at its end is erased.
    bool seen = false;
};

}  // namespace

struct PhysicsWorld::Implementation {
    // The collision world holds pointers to the three members above it, so it has to be declared
    // after them.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld collisionWorld{&dispatcher, &broadphase, &configuration};
    std::unordered_map<const Collider*, Entry> entries;

    ~Implementation() {
        // Bullet's destructor walks the objects still in its world, and the entries that own them
        // are destroyed before it runs, so the objects have to be taken out here.
        for (auto& [collider, entry] : entries) Remove(entry);
    }

    void Remove(Entry& entry) {
        if (entry.inWorld) collisionWorld.removeCollisionObject(entry.object.get());
        entry.inWorld = false;
    }

    // Builds the shape for the collider at `scale`; false when it has nothing to collide with.
    static bool Build(Entry& entry, Collider& collider, const glm::vec3& scale) {
        // Old parts are freed from the outside in, users before what they point to. The caller has
        // already dropped the object that used the shape.
        entry.shape.reset();
        entry.unscaledShape.reset();
        entry.triangles.reset();
        entry.mesh.reset();
        entry.offset = glm::vec3(0.0f);
        if (auto* box = dynamic_cast<BoxCollider*>(&collider)) {
            // btBoxShape takes half extents: a side of 2 at scale 3 gives 3.
            entry.shape = std::make_unique<btBoxShape>(ToBullet(box->Size() * 0.5f * scale));
            entry.offset = box->Center() * scale;
            return true;
        }
        if (auto* character = dynamic_cast<CharacterController*>(&collider)) {
            // A capsule has one radius, so the larger horizontal scale wins. Bullet's height is
            // only the part between the two round ends: height 2 with radius 0.5 gives 1, and a
            // height below the diameter gives 0, a sphere.
            const float radius = character->Radius() * std::max(scale.x, scale.z);
            const float height = character->Height() * scale.y;
            entry.shape =
                std::make_unique<btCapsuleShape>(radius, std::max(0.0f, height - 2.0f * radius));
            entry.offset = character->Center() * scale;
            return true;
        }
        auto* meshCollider = dynamic_cast<MeshCollider*>(&collider);
        if (!meshCollider) return false;
        // Holding the mesh keeps its address from being reused, so the pointer comparison in Sync
        // can't mistake a new mesh for this one.
        entry.mesh = meshCollider->Mesh();
        if (!entry.mesh || entry.mesh->positions.empty()) return false;
        const render::Mesh& mesh = *entry.mesh;
        if (meshCollider->Convex()) {
            auto hull = std::make_unique<btConvexHullShape>();
            // The false puts off the bounds, which recalcLocalAabb then computes once for the
            // whole hull.
            for (const glm::vec3& position : mesh.positions)
                hull->addPoint(ToBullet(position), false);
            // Queries want the exact hull; a margin only helps contact generation in dynamics.
            hull->setMargin(0.0f);
            hull->recalcLocalAabb();
            hull->setLocalScaling(ToBullet(scale));
            entry.shape = std::move(hull);
            return true;
        }
        auto triangles = std::make_unique<btTriangleMesh>();
        for (const render::SubMesh& subMesh : mesh.subMeshes) {
            if (subMesh.topology != render::Topology::Triangles) continue;
            // A range is read in whole triples: start 3 and count 7 end at 10, which gives
            // triangles at 3 and 6 and drops the last index. The loop also stops at the end of the
            // index array.
            const std::size_t end = std::size_t(subMesh.indexStart) + subMesh.indexCount;
            for (std::size_t at = subMesh.indexStart;
                 at + 3 <= end && at + 3 <= mesh.indices.size(); at += 3) {
                const std::uint32_t a = mesh.indices[at], b = mesh.indices[at + 1],
                                    c = mesh.indices[at + 2];
                // Only the triangle with an index past the positions is dropped; the rest of the
                // mesh still collides.
                if (a >= mesh.positions.size() || b >= mesh.positions.size() ||
                    c >= mesh.positions.size())
                    continue;
                // The last argument turns off Bullet's search for duplicate vertices, which gets
                // slower as the mesh grows.
                triangles->addTriangle(ToBullet(mesh.positions[a]), ToBullet(mesh.positions[b]),
                                       ToBullet(mesh.positions[c]), false);
            }
        }
        if (triangles->getNumTriangles() == 0) return false;
        auto bvh = std::make_unique<btBvhTriangleMeshShape>(triangles.get(), true);
        entry.shape = std::make_unique<btScaledBvhTriangleMeshShape>(bvh.get(), ToBullet(scale));
        // The tree and its scaled wrapper hold bare pointers, so tree and triangles move into the
        // entry and live as long as the shape. Moving a unique_ptr leaves the addresses as they
        // are.
        entry.unscaledShape = std::move(bvh);
        entry.triangles = std::move(triangles);
        return true;
    }

    void Sync(Collider& collider) {
        // A collider met for the first time gets a blank entry here, and its null shape makes it
        // stale below.
        Entry& entry = entries[&collider];
        entry.seen = true;
        const Transform& transform = collider.GetTransform();
        const glm::vec3 signedScale = transform.LossyScale();
        const glm::vec3 scale = glm::abs(signedScale);
        if (scale.x < SMALLEST_SCALE || scale.y < SMALLEST_SCALE || scale.z < SMALLEST_SCALE) {
            Remove(entry);  // a flattened object has nothing to hit
            return;
        }
        const bool stale = entry.collider.Get() != &collider ||
                           entry.shapeVersion != collider.ShapeVersion() || entry.scale != scale ||
                           !entry.shape;
        const auto* meshCollider = dynamic_cast<const MeshCollider*>(&collider);
        const bool meshChanged = meshCollider && meshCollider->Mesh() != entry.mesh;
        if (stale || meshChanged) {
            // Taken out of the collision world first, which would otherwise keep a pointer to the
            // object freed on the next line.
            Remove(entry);
            entry.object.reset();
            entry.collider = &collider;
            entry.shapeVersion = collider.ShapeVersion();
            entry.scale = scale;
            // A failed build leaves neither shape nor object, so nothing can hit the collider. The
            // null shape also makes the next sync try again, which picks up a mesh that arrives
            // later.
            if (!Build(entry, collider, scale)) return;
            entry.object = std::make_unique<btCollisionObject>();
            entry.object->setCollisionShape(entry.shape.get());
            entry.object->setUserPointer(&collider);
        }
        if (!entry.object) return;
        const glm::quat rotation = transform.Rotation();
        // Shapes are built at absolute scale, so the sign comes back in here: a box centre of x 1
        // at scale -2 is stored as 2 and placed at -2.
        const glm::vec3 origin =
            transform.Position() + rotation * (entry.offset * glm::sign(signedScale));
        entry.object->setWorldTransform(btTransform(ToBullet(rotation), ToBullet(origin)));
        const int group = LayerGroup(collider.Owner().layer);
        if (!entry.inWorld) {
            // The mask of -1 lets this object meet any group, which leaves the choice of layers to
            // the query.
            collisionWorld.addCollisionObject(entry.object.get(), group, -1);
            entry.inWorld = true;
        } else if (group != entry.group) {
            // A change of layer needs only the new bit in the broadphase proxy, which exists while
            // the object is in the world.
            entry.object->getBroadphaseHandle()->m_collisionFilterGroup = group;
        }
        entry.group = group;
    }
};

PhysicsWorld::PhysicsWorld(World& world)
    : world(world), implementation(std::make_unique<Implementation>()) {
    std::lock_guard lock(RegistryMutex());
    Registry()[&world] = this;
}

PhysicsWorld::~PhysicsWorld() {
    std::lock_guard lock(RegistryMutex());
    auto found = Registry().find(&world);
    // A second PhysicsWorld for the same World takes over the registry entry, so the first must
    // not erase it.
    if (found != Registry().end() && found->second == this) Registry().erase(found);
}

PhysicsWorld* PhysicsWorld::For(const World& world) {
    std::lock_guard lock(RegistryMutex());
    auto found = Registry().find(&world);
    return found == Registry().end() ? nullptr : found->second;
}

void PhysicsWorld::SyncColliders() {
    // Clears the marks that Sync sets again for live colliders. What stays unmarked is erased
    // below without touching the key, since that collider may already be destroyed.
    for (auto& [collider, entry] : implementation->entries) entry.seen = false;
    // A copy: syncing reads transforms only, but the list must not move under the loop.
    const std::vector<Collider*> live = Collider::Live(world);
    for (Collider* collider : live) {
        if (collider->IsActiveAndEnabled()) implementation->Sync(*collider);
    }
    for (auto entry = implementation->entries.begin(); entry != implementation->entries.end();) {
        if (entry->second.seen) {
            ++entry;
            continue;
        }
        implementation->Remove(entry->second);
        entry = implementation->entries.erase(entry);
    }
    // Bullet finds candidates by their bounding boxes, so these have to follow the new transforms
    // before a query runs.
    implementation->collisionWorld.updateAabbs();
}

namespace {

// The query's end point and length, or none for a direction of zero length.
std::optional<std::pair<glm::vec3, float>> QueryEnd(const glm::vec3& origin,
                                                    const glm::vec3& direction, float maxDistance) {
    const float length = glm::length(direction);
    // The comparisons are negated so that NaN is refused along with zero and negative values.
    if (!(length > 0.0f) || !std::isfinite(length) || !(maxDistance > 0.0f)) return std::nullopt;
    const float distance = std::min(maxDistance, LONGEST_QUERY);
    // The direction need not be of unit length: (0, 0, 2) with a maxDistance of 5 ends 5 away from
    // the origin. An infinite maxDistance ends at LONGEST_QUERY.
    return std::make_pair(origin + direction / length * distance, distance);
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                                float maxDistance, unsigned layerMask,
                                                QueryTriggers triggers) {
    const auto end = QueryEnd(origin, direction, maxDistance);
    if (!end) return std::nullopt;
    SyncColliders();
    ClosestRay callback(ToBullet(origin), ToBullet(end->first), triggers);
    // With each group bit set, the objects' own masks refuse nothing and layerMask alone picks the
    // layers.
    callback.m_collisionFilterGroup = -1;
    callback.m_collisionFilterMask = static_cast<int>(layerMask);
    // Mesh triangles seen from behind are skipped, so a ray that starts inside a closed mesh
    // passes out through it.
    callback.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    implementation->collisionWorld.rayTest(callback.m_rayFromWorld, callback.m_rayToWorld,
                                           callback);
    if (!callback.hasHit()) return std::nullopt;
    RaycastHit hit;
    hit.point = FromBullet(callback.m_hitPointWorld);
    hit.normal = glm::normalize(FromBullet(callback.m_hitNormalWorld));
    // The fraction counts along the shortened ray: 0.25 of a length of 40 gives 10.
    hit.distance = callback.m_closestHitFraction * end->second;
    Collider* collider = ColliderOf(callback.m_collisionObject);
    hit.collider = collider;
    hit.object = &collider->Owner();
    return hit;
}

std::optional<RaycastHit> PhysicsWorld::SphereCast(const glm::vec3& origin, float radius,
                                                   const glm::vec3& direction, float maxDistance,
                                                   unsigned layerMask, QueryTriggers triggers) {
    const auto end = QueryEnd(origin, direction, maxDistance);
    if (!end || !(radius > 0.0f)) return std::nullopt;
    SyncColliders();
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), ToBullet(origin));
    const btTransform to(btQuaternion::getIdentity(), ToBullet(end->first));
    ClosestSweep callback(from.getOrigin(), to.getOrigin(), triggers);
    callback.m_collisionFilterGroup = -1;
    callback.m_collisionFilterMask = static_cast<int>(layerMask);
    implementation->collisionWorld.convexSweepTest(&sphere, from, to, callback);
    if (!callback.hasHit()) return std::nullopt;
    RaycastHit hit;
    hit.point = FromBullet(callback.m_hitPointWorld);
    hit.normal = glm::normalize(FromBullet(callback.m_hitNormalWorld));
    // This is how far the sphere's centre travels before it touches, not the distance from the
    // origin to the hit point.
    hit.distance = callback.m_closestHitFraction * end->second;
    Collider* collider = ColliderOf(callback.m_hitCollisionObject);
    hit.collider = collider;
    hit.object = &collider->Owner();
    return hit;
}

std::vector<Collider*> PhysicsWorld::Overlapping(const Collider& collider) {
    SyncColliders();
    auto found = implementation->entries.find(&collider);
    // A collider that is disabled, flattened or without a shape has no object in the collision
    // world and so overlaps nothing.
    if (found == implementation->entries.end() || !found->second.inWorld) return {};
    const btCollisionObject* probe = found->second.object.get();
    Overlaps callback(probe, QueryTriggers::Collide, true);
    callback.m_collisionFilterGroup = -1;
    callback.m_collisionFilterMask = -1;
    implementation->collisionWorld.contactTest(const_cast<btCollisionObject*>(probe), callback);
    std::erase(callback.found, &collider);
    return callback.found;
}

// Collide and slide: the capsule is swept along the remaining motion, moved up to the first
// surface, and the rest of the motion is turned along that surface for the next sweep. The flags
// gather over the sweeps, and the transform is written once at the end.
unsigned PhysicsWorld::MoveCharacter(CharacterController& character, const glm::vec3& motion) {
    namespace flags = collision_flags;
    Transform& transform = character.GetTransform();
    SyncColliders();
    auto found = implementation->entries.find(&character);
    const bool inWorld = found != implementation->entries.end() && found->second.inWorld;
    // The dot product is infinite or NaN when a component is, so one test covers the vector. Such
    // a motion is dropped, while a finite one is applied in full to a character that is not in the
    // collision world.
    if (!inWorld || !std::isfinite(glm::dot(motion, motion))) {
        if (std::isfinite(glm::dot(motion, motion)))
            transform.SetPosition(transform.Position() + motion);
        return flags::NONE;
    }
    Entry& entry = found->second;
    // Build gives a CharacterController a btCapsuleShape, which is convex, so the cast holds.
    auto* capsule = static_cast<btConvexShape*>(entry.shape.get());
    const glm::quat rotation = transform.Rotation();
    const glm::vec3 offset = rotation * entry.offset;
    glm::vec3 position = transform.Position();
    glm::vec3 remaining = motion;
    // A motion of 1e-6 or less runs no sweep and reports NONE, so the character then counts as not
    // grounded.
    unsigned result = flags::NONE;
    // A few slides settle a corner; what is left after them is dropped.
    for (int slide = 0; slide < 4 && glm::length(remaining) > 1e-6f; ++slide) {
        const float distance = glm::length(remaining);
        const glm::vec3 direction = remaining / distance;
        const glm::vec3 from = position + offset;
        // The sweep looks a skin further, so the capsule stops a skin short of a surface.
        const float reach = distance + character.skinWidth;
        const glm::vec3 to = from + direction * reach;
        const btTransform start(ToBullet(rotation), ToBullet(from));
        const btTransform end(ToBullet(rotation), ToBullet(to));
        CharacterSweep callback(start.getOrigin(), end.getOrigin(), entry.object.get());
        callback.m_collisionFilterGroup = -1;
        callback.m_collisionFilterMask = -1;
        implementation->collisionWorld.convexSweepTest(capsule, start, end, callback);
        if (!callback.hasHit()) {
            position += remaining;
            break;
        }
        const glm::vec3 normal = glm::normalize(FromBullet(callback.m_hitNormalWorld));
        // The skin is kept along the surface's normal, so a slanted approach stops further back.
        const float approach = std::max(-glm::dot(direction, normal), 0.05f);
        // With distance 1, skin 0.08 and a hit at half the reach of 1.08, a head-on approach
        // travels 0.54 - 0.08 = 0.46. At 45 degrees the skin costs 0.08 / 0.707, about 0.113, and
        // leaves 0.427. The floor of 0.05 limits the cost to 20 skins at grazing angles, and the
        // clamp prevents a step backwards.
        const float travel = std::clamp(
            callback.m_closestHitFraction * reach - character.skinWidth / approach, 0.0f, distance);
        position += direction * travel;
        // A normal with y above 0.7 belongs to a surface tilted less than about 45 degrees, which
        // counts as ground. A hit within the extra skin counts too: standing 0.08 above the floor
        // and moving down 0.01 travels nothing but sets BELOW.
        if (normal.y > 0.7f) {
            result |= flags::BELOW;
        } else if (normal.y < -0.7f) {
            result |= flags::ABOVE;
        } else {
            result |= flags::SIDES;
        }
        remaining = direction * (distance - travel);
        // Only the part that points into the surface is taken away: a rest of (0.5, -0.5, 0) on a
        // floor with normal (0, 1, 0) has -0.5 going in and continues as (0.5, 0, 0).
        const float into = glm::dot(remaining, normal);
        if (into < 0.0f) remaining -= into * normal;
    }
    transform.SetPosition(position);
    entry.object->setWorldTransform(btTransform(ToBullet(rotation), ToBullet(position + offset)));
    return result;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius,
                                                   unsigned layerMask, QueryTriggers triggers) {
    // Written this way round so that a NaN radius is refused as well.
    if (!(radius > 0.0f)) return {};
    SyncColliders();
    btSphereShape sphere(radius);
    // The probe is passed to contactTest without joining the collision world, so it needs no
    // removal. It points to the sphere, which has to outlive it and is therefore declared first.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(center)));
    Overlaps callback(&probe, triggers);
    callback.m_collisionFilterGroup = -1;
    callback.m_collisionFilterMask = static_cast<int>(layerMask);
    implementation->collisionWorld.contactTest(&probe, callback);
    return callback.found;
}

}  // namespace engine::physics
