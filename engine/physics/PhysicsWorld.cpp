#include "engine/physics/PhysicsWorld.h"

#include "engine/core/SceneObject.h"
#include "engine/core/WorkerPool.h"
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
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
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

struct Overlaps : btCollisionWorld::ContactResultCallback {
    explicit Overlaps(const btCollisionObject* probe, QueryTriggers triggers,
                      bool everyCollider = false, std::string_view tag = {})
        : probe(probe), triggers(triggers), everyCollider(everyCollider), tag(tag) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!tag.empty()) {
            auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (object != probe && ColliderOf(object)->Owner().tag != tag) return false;
        }
        return ContactResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* first, int,
                             int, const btCollisionObjectWrapper* second, int, int) override {
        if (point.getDistance() > 0.0f) return 0.0f;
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
    std::string_view tag;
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

// Meshes up to this many triangles get their shape at once on the main thread (well under a
// millisecond); larger ones on a worker, the collider being left out of queries until it is ready.
constexpr std::size_t SHAPE_ON_MAIN_THREAD_TRIANGLES = 4096;

// The collision shape of one triangle mesh, shared by every collider of that mesh: each wraps it
// in a btScaledBvhTriangleMeshShape of its own scale, so a scale change never rebuilds it. Bullet
// indexes the mesh's own position and index arrays (btTriangleIndexVertexArray), so the mesh is
// held as long as the shape; only a mesh with an index past its vertices is copied, without those
// triangles.
struct MeshShape {
    std::shared_ptr<const render::Mesh> mesh;
    std::unique_ptr<btStridingMeshInterface> triangles;
    // None when the mesh has no triangles: its colliders have nothing to hit.
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};

std::shared_ptr<const MeshShape> BuildMeshShape(std::shared_ptr<const render::Mesh> mesh) {
    auto built = std::make_shared<MeshShape>();
    built->mesh = std::move(mesh);
    const render::Mesh& from = *built->mesh;
    const std::size_t vertices = from.positions.size();
    bool indexed = vertices <= std::size_t(std::numeric_limits<int>::max());
    std::size_t triangleCount = 0;
    for (const render::SubMesh& subMesh : from.subMeshes) {
        if (subMesh.topology != render::Topology::Triangles) continue;
        const std::size_t end =
            std::min(std::size_t(subMesh.indexStart) + subMesh.indexCount, from.indices.size());
        for (std::size_t at = subMesh.indexStart; at < end; ++at)
            indexed = indexed && from.indices[at] < vertices;
        if (end > subMesh.indexStart) triangleCount += (end - subMesh.indexStart) / 3;
    }
    if (triangleCount == 0) return built;
    if (indexed) {
        auto array = std::make_unique<btTriangleIndexVertexArray>();
        for (const render::SubMesh& subMesh : from.subMeshes) {
            if (subMesh.topology != render::Topology::Triangles) continue;
            const std::size_t end =
                std::min(std::size_t(subMesh.indexStart) + subMesh.indexCount, from.indices.size());
            if (end <= subMesh.indexStart || (end - subMesh.indexStart) / 3 == 0) continue;
            btIndexedMesh part;
            part.m_numTriangles = int((end - subMesh.indexStart) / 3);
            part.m_triangleIndexBase =
                reinterpret_cast<const unsigned char*>(from.indices.data() + subMesh.indexStart);
            part.m_triangleIndexStride = 3 * sizeof(std::uint32_t);
            part.m_indexType = PHY_INTEGER;
            part.m_numVertices = int(vertices);
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(from.positions.data());
            part.m_vertexStride = sizeof(glm::vec3);
            part.m_vertexType = PHY_FLOAT;
            array->addIndexedMesh(part, PHY_INTEGER);
        }
        built->triangles = std::move(array);
    } else {
        auto copy = std::make_unique<btTriangleMesh>();
        for (const render::SubMesh& subMesh : from.subMeshes) {
            if (subMesh.topology != render::Topology::Triangles) continue;
            const std::size_t end = std::size_t(subMesh.indexStart) + subMesh.indexCount;
            for (std::size_t at = subMesh.indexStart;
                 at + 3 <= end && at + 3 <= from.indices.size(); at += 3) {
                const std::uint32_t a = from.indices[at], b = from.indices[at + 1],
                                    c = from.indices[at + 2];
                if (a >= vertices || b >= vertices || c >= vertices) continue;
                copy->addTriangle(ToBullet(from.positions[a]), ToBullet(from.positions[b]),
                                  ToBullet(from.positions[c]), false);
            }
        }
        if (copy->getNumTriangles() == 0) return built;
        built->triangles = std::move(copy);
    }
    built->shape = std::make_unique<btBvhTriangleMeshShape>(built->triangles.get(), true);
    return built;
}

std::size_t TriangleCount(const render::Mesh& mesh) {
    return mesh.indices.size() / 3;
}

// One transform of a collider's chain (its object's and every ancestor's) as the collider's pose
// was last read from it.
struct ChainLink {
    const Transform* transform = nullptr;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};

    bool Matches() const {
        return transform->localPosition == position && transform->localRotation == rotation &&
               transform->localScale == scale;
    }
};

// What a collider's Bullet object was built from, to tell when it must be rebuilt.
struct Entry {
    Handle<Collider> collider;
    std::uint64_t shapeVersion = 0;
    glm::vec3 scale{1.0f};
    std::shared_ptr<const render::Mesh> mesh;
    // A triangle mesh collider's shared shape; none while it is being built.
    std::shared_ptr<const MeshShape> meshShape;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;
    glm::vec3 offset{0.0f};  // the shape's centre in the object's scaled space
    int group = 0;
    bool inWorld = false;
    bool seen = false;
    // Whether a scale change is the shape's local scaling (meshes, hulls) or a rebuild (boxes and
    // capsules, whose sizes take the scale).
    bool scalesInPlace = false;
    // The mesh's shared shape is being built on a worker.
    bool waitsForMeshShape = false;
    bool isMesh = false;
    // The local poses the object's Bullet pose was last worked out from, and the count of parent
    // changes then: while every link still matches and no object moved under another parent, the
    // pose is the same and nothing of the collider needs reading again. Empty when the next sync
    // must read it all.
    std::vector<ChainLink> chain;
    std::uint64_t parentChanges = 0;
};

// The shapes of the meshes colliders use, each built once. A shape lives as long as a collider
// holds it; a build under way belongs to the cache and ends with it.
class MeshShapes {
public:
    // The mesh's shape when it is ready (its shape may be empty); none while a worker builds it.
    std::shared_ptr<const MeshShape> Find(const std::shared_ptr<const render::Mesh>& mesh) {
        Slot& slot = slots[mesh.get()];
        if (slot.mesh.lock() != mesh) slot = Slot{mesh};
        if (auto ready = slot.ready.lock()) return ready;
        if (!slot.job) {
            ++built;
            if (TriangleCount(*mesh) <= SHAPE_ON_MAIN_THREAD_TRIANGLES) {
                auto ready = BuildMeshShape(mesh);
                slot.ready = ready;
                return ready;
            }
            slot.job = WorkerPool::Shared().Run([mesh] { return BuildMeshShape(mesh); });
            return nullptr;
        }
        if (!slot.job->IsDone()) return nullptr;
        std::shared_ptr<const MeshShape> ready = slot.job->Take();
        slot.job.reset();
        slot.ready = ready;
        return ready;
    }

    std::size_t Built() const { return built; }

    // Forgets the slots that no collider holds, nor a build keeps.
    void Prune() {
        std::erase_if(slots, [](const auto& item) {
            const Slot& slot = item.second;
            return !slot.job && slot.ready.expired();
        });
    }

private:
    struct Slot {
        std::weak_ptr<const render::Mesh> mesh;
        std::weak_ptr<const MeshShape> ready;
        std::optional<WorkerJob<std::shared_ptr<const MeshShape>>> job;
    };
    std::unordered_map<const render::Mesh*, Slot> slots;
    std::size_t built = 0;
};

}  // namespace

struct PhysicsWorld::Implementation {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld collisionWorld{&dispatcher, &broadphase, &configuration};
    MeshShapes meshShapes;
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

    // Builds the shape for the collider at `scale`; false when it has nothing to collide with
    // (yet: a triangle mesh's shared shape may still be on a worker).
    bool Build(Entry& entry, Collider& collider, const glm::vec3& scale) {
        entry.shape.reset();
        entry.meshShape.reset();
        entry.mesh.reset();
        entry.offset = glm::vec3(0.0f);
        entry.scalesInPlace = false;
        entry.waitsForMeshShape = false;
        if (auto* box = dynamic_cast<BoxCollider*>(&collider)) {
            entry.shape = std::make_unique<btBoxShape>(ToBullet(box->Size() * 0.5f * scale));
            entry.offset = box->Center() * scale;
            return true;
        }
        if (auto* character = dynamic_cast<CharacterController*>(&collider)) {
            const float radius = character->Radius() * std::max(scale.x, scale.z);
            const float height = character->Height() * scale.y;
            entry.shape =
                std::make_unique<btCapsuleShape>(radius, std::max(0.0f, height - 2.0f * radius));
            entry.offset = character->Center() * scale;
            return true;
        }
        auto* meshCollider = dynamic_cast<MeshCollider*>(&collider);
        if (!meshCollider) return false;
        entry.mesh = meshCollider->Mesh();
        entry.scalesInPlace = true;
        if (!entry.mesh || entry.mesh->positions.empty()) return false;
        const render::Mesh& mesh = *entry.mesh;
        if (meshCollider->Convex()) {
            auto hull = std::make_unique<btConvexHullShape>();
            for (const glm::vec3& position : mesh.positions)
                hull->addPoint(ToBullet(position), false);
            // Queries want the exact hull; a margin only helps contact generation in dynamics.
            hull->setMargin(0.0f);
            hull->recalcLocalAabb();
            hull->setLocalScaling(ToBullet(scale));
            entry.shape = std::move(hull);
            return true;
        }
        return AttachMeshShape(entry, scale);
    }

    // Wraps the mesh's shared shape once it is ready: a pointer and a scaled wrapper, nothing
    // that grows with the mesh.
    bool AttachMeshShape(Entry& entry, const glm::vec3& scale) {
        entry.meshShape = meshShapes.Find(entry.mesh);
        entry.waitsForMeshShape = !entry.meshShape;
        if (!entry.meshShape || !entry.meshShape->shape) return false;
        auto* shared = const_cast<btBvhTriangleMeshShape*>(entry.meshShape->shape.get());
        entry.shape = std::make_unique<btScaledBvhTriangleMeshShape>(shared, ToBullet(scale));
        return true;
    }

    void MakeObject(Entry& entry, Collider& collider) {
        entry.object = std::make_unique<btCollisionObject>();
        entry.object->setCollisionShape(entry.shape.get());
        entry.object->setUserPointer(&collider);
    }

    // Whether the collider's Bullet object stands as the scene has it, from what the last sync
    // read: the same collider and settings, and every transform of its chain where it was. A
    // collider that no query moved costs a walk of comparisons instead of three walks of
    // matrices and an update of its bounds.
    static bool Unchanged(const Entry& entry, const Collider& collider) {
        if (entry.chain.empty() || entry.parentChanges != SceneObject::ParentChanges() ||
            entry.collider.Get() != &collider || entry.shapeVersion != collider.ShapeVersion() ||
            entry.group != LayerGroup(collider.Owner().layer))
            return false;
        if (entry.isMesh && static_cast<const MeshCollider&>(collider).Mesh() != entry.mesh)
            return false;
        return std::all_of(entry.chain.begin(), entry.chain.end(),
                           [](const ChainLink& link) { return link.Matches(); });
    }

    static void Remember(Entry& entry, const Transform& transform) {
        entry.chain.clear();
        entry.parentChanges = SceneObject::ParentChanges();
        for (const SceneObject* object = &transform.Owner(); object; object = object->Parent()) {
            const Transform& link = object->transform;
            entry.chain.push_back({&link, link.localPosition, link.localRotation, link.localScale});
        }
    }

    void Sync(Collider& collider) {
        Entry& entry = entries[&collider];
        entry.seen = true;
        if (Unchanged(entry, collider)) return;
        entry.chain.clear();
        const Transform& transform = collider.GetTransform();
        const glm::vec3 signedScale = transform.LossyScale();
        const glm::vec3 scale = glm::abs(signedScale);
        if (scale.x < SMALLEST_SCALE || scale.y < SMALLEST_SCALE || scale.z < SMALLEST_SCALE) {
            Remove(entry);  // a flattened object has nothing to hit
            return;
        }
        const auto* meshCollider = dynamic_cast<const MeshCollider*>(&collider);
        entry.isMesh = meshCollider != nullptr;
        const bool meshChanged = meshCollider && meshCollider->Mesh() != entry.mesh;
        const bool stale = entry.collider.Get() != &collider ||
                           entry.shapeVersion != collider.ShapeVersion() || meshChanged ||
                           (entry.scale != scale && !entry.scalesInPlace);
        if (stale) {
            Remove(entry);
            entry.object.reset();
            entry.collider = &collider;
            entry.shapeVersion = collider.ShapeVersion();
            entry.scale = scale;
            if (!Build(entry, collider, scale)) return;
            MakeObject(entry, collider);
        } else if (entry.waitsForMeshShape) {
            // The mesh's shape was on a worker: in once it is ready.
            if (!AttachMeshShape(entry, scale)) return;
            entry.scale = scale;
            MakeObject(entry, collider);
        }
        if (!entry.object) return;
        if (entry.scale != scale) {
            // The reveal animates the scale: the wrapper's scaling changes, never the mesh's BVH.
            entry.shape->setLocalScaling(ToBullet(scale));
            entry.scale = scale;
        }
        const glm::quat rotation = transform.Rotation();
        const glm::vec3 origin =
            transform.Position() + rotation * (entry.offset * glm::sign(signedScale));
        entry.object->setWorldTransform(btTransform(ToBullet(rotation), ToBullet(origin)));
        const int group = LayerGroup(collider.Owner().layer);
        if (!entry.inWorld) {
            collisionWorld.addCollisionObject(entry.object.get(), group, -1);
            entry.inWorld = true;
        } else {
            if (group != entry.group)
                entry.object->getBroadphaseHandle()->m_collisionFilterGroup = group;
            collisionWorld.updateSingleAabb(entry.object.get());
        }
        entry.group = group;
        if (!entry.waitsForMeshShape) Remember(entry, transform);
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
    implementation->meshShapes.Prune();
}

std::size_t PhysicsWorld::MeshShapesBuilt() const {
    return implementation->meshShapes.Built();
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

std::vector<Collider*> PhysicsWorld::Overlapping(const Collider& collider, std::string_view tag) {
    SyncColliders();
    auto found = implementation->entries.find(&collider);
    if (found == implementation->entries.end() || !found->second.inWorld) return {};
    const btCollisionObject* probe = found->second.object.get();
    Overlaps callback(probe, QueryTriggers::Collide, true, tag);
    callback.m_collisionFilterGroup = -1;
    callback.m_collisionFilterMask = -1;
    implementation->collisionWorld.contactTest(const_cast<btCollisionObject*>(probe), callback);
    std::erase(callback.found, &collider);
    return callback.found;
}

unsigned PhysicsWorld::MoveCharacter(CharacterController& character, const glm::vec3& motion) {
    namespace flags = collision_flags;
    Transform& transform = character.GetTransform();
    SyncColliders();
    auto found = implementation->entries.find(&character);
    const bool inWorld = found != implementation->entries.end() && found->second.inWorld;
    if (!inWorld || !std::isfinite(glm::dot(motion, motion))) {
        if (std::isfinite(glm::dot(motion, motion)))
            transform.SetPosition(transform.Position() + motion);
        return flags::NONE;
    }
    Entry& entry = found->second;
    auto* capsule = static_cast<btConvexShape*>(entry.shape.get());
    const glm::quat rotation = transform.Rotation();
    const glm::vec3 offset = rotation * entry.offset;
    glm::vec3 position = transform.Position();
    glm::vec3 remaining = motion;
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
        const float travel = std::clamp(
            callback.m_closestHitFraction * reach - character.skinWidth / approach, 0.0f, distance);
        position += direction * travel;
        if (normal.y > 0.7f) {
            result |= flags::BELOW;
        } else if (normal.y < -0.7f) {
            result |= flags::ABOVE;
        } else {
            result |= flags::SIDES;
        }
        remaining = direction * (distance - travel);
        const float into = glm::dot(remaining, normal);
        if (into < 0.0f) remaining -= into * normal;
    }
    transform.SetPosition(position);
    entry.object->setWorldTransform(btTransform(ToBullet(rotation), ToBullet(position + offset)));
    // Its bounds and the pose the next sync reads from the moved transform follow then.
    entry.chain.clear();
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
