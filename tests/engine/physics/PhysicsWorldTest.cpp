#include "engine/core/Clock.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace engine::physics {
namespace {

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4);
    EXPECT_NEAR(actual.y, expected.y, 1e-4);
    EXPECT_NEAR(actual.z, expected.z, 1e-4);
}

// A unit cube from -0.5 to 0.5 with outward (counter-clockwise) faces.
std::shared_ptr<render::Mesh> Cube() {
    auto mesh = std::make_shared<render::Mesh>();
    mesh->name = "Cube";
    for (int corner = 0; corner < 8; ++corner) {
        mesh->positions.emplace_back((corner & 1) - 0.5f, (corner >> 2) - 0.5f,
                                     ((corner >> 1) & 1) - 0.5f);
    }
    mesh->indices = {0, 5, 1, 0, 4, 5, 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4,
                     1, 7, 3, 1, 5, 7, 0, 1, 3, 0, 3, 2, 4, 7, 5, 4, 6, 7};
    mesh->subMeshes.push_back({0, 36, render::Topology::Triangles});
    mesh->RecalculateBounds();
    return mesh;
}

// A flat 1 m square at y = 0 facing up, of (cells x cells) x 2 triangles, so large enough for its
// shape to be built on a worker.
std::shared_ptr<render::Mesh> Sheet(std::uint32_t cells = 64) {
    auto mesh = std::make_shared<render::Mesh>();
    mesh->name = "Sheet";
    const std::uint32_t side = cells + 1;
    for (std::uint32_t row = 0; row < side; ++row) {
        for (std::uint32_t column = 0; column < side; ++column)
            mesh->positions.emplace_back(float(column) / float(cells) - 0.5f, 0.0f,
                                         float(row) / float(cells) - 0.5f);
    }
    for (std::uint32_t row = 0; row < cells; ++row) {
        for (std::uint32_t column = 0; column < cells; ++column) {
            const std::uint32_t corner = row * side + column;
            mesh->indices.insert(
                mesh->indices.end(),
                {corner, corner + side, corner + 1, corner + 1, corner + side, corner + side + 1});
        }
    }
    mesh->subMeshes.push_back(
        {0, std::uint32_t(mesh->indices.size()), render::Topology::Triangles});
    mesh->RecalculateBounds();
    return mesh;
}

class PhysicsWorldTest : public ::testing::Test {
protected:
    SceneObject& Box(const char* name, const glm::vec3& position, int layer = layers::DEFAULT) {
        SceneObject& object = world.CreateObject(name);
        object.transform.localPosition = position;
        object.layer = layer;
        object.AddComponent<BoxCollider>();
        return object;
    }

    ManualClock clock;
    World world{clock};
    PhysicsWorld physics{world};
};

TEST_F(PhysicsWorldTest, RayHitsTheNearestBoxWithPointNormalAndDistance) {
    SceneObject& near = Box("Near", {0, 0, 5});
    Box("Far", {0, 0, 10});
    const auto hit = physics.Raycast({0, 0, 0}, {0, 0, 2});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object.Get(), &near);
    EXPECT_EQ(hit->collider.Get(), near.GetComponent<BoxCollider>());
    ExpectNear(hit->point, {0, 0, 4.5f});
    ExpectNear(hit->normal, {0, 0, -1});
    EXPECT_NEAR(hit->distance, 4.5f, 1e-4);
    EXPECT_EQ(PhysicsWorld::For(world), &physics);
}

TEST_F(PhysicsWorldTest, LayerMaskChoosesWhatTheRayCanHit) {
    SceneObject& ground = Box("Ground", {0, 0, 5}, layers::GROUND);
    SceneObject& model = Box("Model", {0, 0, 10}, layers::ZIDO_VOZO);
    struct Case {
        const char* name;
        unsigned mask;
        SceneObject* expected;
    };
    const Case cases[] = {
        {"every layer", ALL_LAYERS, &ground},
        {"the far object's layer only", layers::GetMask({"ZidoVozo"}), &model},
        {"the near object's layer only", layers::GetMask({"Ground"}), &ground},
        {"a layer nothing is on", layers::GetMask({"UI"}), nullptr},
        {"no layer", 0u, nullptr},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto hit = physics.Raycast({0, 0, 0}, {0, 0, 1}, 100.0f, entry.mask);
        EXPECT_EQ(hit ? hit->object.Get() : nullptr, entry.expected);
    }
    ground.layer = layers::UI;  // a layer change is seen by the next query
    const auto hit = physics.Raycast({0, 0, 0}, {0, 0, 1}, 100.0f, layers::GetMask({"UI"}));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object.Get(), &ground);
}

TEST_F(PhysicsWorldTest, MaxDistanceDisabledAndInactiveCollidersAreNotHit) {
    SceneObject& box = Box("Box", {0, 0, 5});
    EXPECT_FALSE(physics.Raycast({0, 0, 0}, {0, 0, 1}, 4.0f));
    EXPECT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, 4.6f));
    box.GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_FALSE(physics.Raycast({0, 0, 0}, {0, 0, 1}));
    box.GetComponent<BoxCollider>()->SetEnabled(true);
    box.SetActive(false);
    EXPECT_FALSE(physics.Raycast({0, 0, 0}, {0, 0, 1}));
    box.SetActive(true);
    EXPECT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}));
    world.Destroy(box);
    EXPECT_FALSE(physics.Raycast({0, 0, 0}, {0, 0, 1}));
}

TEST_F(PhysicsWorldTest, CollidersFollowTheirObjectAndShape) {
    SceneObject& parent = world.CreateObject("Parent");
    SceneObject& box = world.CreateObject("Box", &parent);
    auto& collider = box.AddComponent<BoxCollider>();
    parent.transform.localPosition = {0, 0, 5};
    ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}));
    EXPECT_NEAR(physics.Raycast({0, 0, 0}, {0, 0, 1})->distance, 4.5f, 1e-4);
    parent.transform.localScale = glm::vec3(2.0f);
    EXPECT_NEAR(physics.Raycast({0, 0, 0}, {0, 0, 1})->distance, 4.0f, 1e-4);
    collider.SetCenter({0, 0, 1});  // in the object's space: two metres further at scale 2
    EXPECT_NEAR(physics.Raycast({0, 0, 0}, {0, 0, 1})->distance, 6.0f, 1e-4);
    parent.transform.localPosition = {3, 0, 5};
    EXPECT_FALSE(physics.Raycast({0, 0, 0}, {0, 0, 1}));
    parent.transform.localScale = glm::vec3(0.0f);  // a flattened object has nothing to hit
    EXPECT_FALSE(physics.Raycast({3, 0, 0}, {0, 0, 1}));
}

// A query reuses what an earlier one read of a collider that has not moved since; whatever moved
// it in between (its own transform, an ancestor's, a move under another parent), every kind of
// query finds it where it now is and no longer where it was.
TEST_F(PhysicsWorldTest, AColliderMovedBetweenTwoQueriesIsFoundWhereItNowIs) {
    enum class Query { Ray, Sphere, OverlapSphere, OverlappingProbe };
    struct Scene {
        SceneObject* grand;
        SceneObject* parent;
        SceneObject* box;
        SceneObject* other;
    };
    struct Case {
        const char* name;
        void (*move)(Scene&);
        glm::vec3 now;
    };
    const Case cases[] = {
        {"its own position",
         [](Scene& at) {
             at.box->transform.localPosition = {4, 0, 5};
         },
         {4, 0, 5}},
        {"its parent's position",
         [](Scene& at) {
             at.parent->transform.localPosition = {4, 0, 0};
         },
         {4, 0, 5}},
        {"its grandparent's rotation",
         [](Scene& at) {
             at.grand->transform.localRotation =
                 glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
         },
         {5, 0, 0}},
        {"its grandparent's scale",
         [](Scene& at) { at.grand->transform.localScale = glm::vec3(2.0f); },
         {0, 0, 10}},
        {"a world position set",
         [](Scene& at) {
             at.box->transform.SetPosition({-4, 0, 5});
         },
         {-4, 0, 5}},
        {"a move under another parent",
         [](Scene& at) { at.box->SetParent(at.other, SceneObject::KeepWorld::No); },
         {4, 0, 5}},
    };
    const glm::vec3 was{0, 0, 5};
    const unsigned boxes = layers::GetMask({"Ground"});
    for (const Case& entry : cases) {
        for (Query query :
             {Query::Ray, Query::Sphere, Query::OverlapSphere, Query::OverlappingProbe}) {
            SCOPED_TRACE(std::string(entry.name) + ", query " + std::to_string(int(query)));
            Scene scene{&world.CreateObject("Grand"), nullptr, nullptr,
                        &world.CreateObject("Other")};
            scene.parent = &world.CreateObject("Parent", scene.grand);
            scene.box = &world.CreateObject("Box", scene.parent);
            scene.box->transform.localPosition = was;
            scene.box->layer = layers::GROUND;
            scene.box->AddComponent<BoxCollider>();
            scene.other->transform.localPosition = {4, 0, 0};
            // Small trigger boxes on another layer, for the overlap test of a collider.
            std::vector<SceneObject*> probes;
            const auto finds = [&](const glm::vec3& point) {
                const glm::vec3 before = point - glm::vec3(0, 0, 3);
                switch (query) {
                    case Query::Ray: {
                        const auto hit = physics.Raycast(before, {0, 0, 1}, 3.0f, boxes);
                        return hit && hit->object.Get() == scene.box;
                    }
                    case Query::Sphere: {
                        const auto hit = physics.SphereCast(before, 0.1f, {0, 0, 1}, 3.0f, boxes);
                        return hit && hit->object.Get() == scene.box;
                    }
                    case Query::OverlapSphere:
                        return physics.OverlapSphere(point, 0.1f, boxes).size() == 1;
                    case Query::OverlappingProbe: {
                        SceneObject& probe = Box("Probe", point, layers::UI);
                        probe.GetComponent<BoxCollider>()->isTrigger = true;
                        probe.GetComponent<BoxCollider>()->SetSize(glm::vec3(0.2f));
                        probes.push_back(&probe);
                        const auto found = physics.Overlapping(*probe.GetComponent<BoxCollider>());
                        return std::any_of(found.begin(), found.end(), [&](const Collider* each) {
                            return &each->Owner() == scene.box;
                        });
                    }
                }
                return false;
            };
            EXPECT_TRUE(finds(was));
            EXPECT_TRUE(finds(was)) << "a second query with nothing moved";
            entry.move(scene);
            EXPECT_TRUE(finds(entry.now));
            EXPECT_FALSE(finds(was));
            for (SceneObject* probe : probes) world.Destroy(*probe);
            world.Destroy(*scene.grand);
            world.Destroy(*scene.other);
            EXPECT_FALSE(finds(entry.now)) << "gone with its object";
        }
    }
}

// The character's own move puts its capsule where the transform now is, and a query after it
// meets the capsule there.
TEST_F(PhysicsWorldTest, ACharacterMovedIsOverlappedWhereItStops) {
    SceneObject& rig = world.CreateObject("Rig");
    auto& character = rig.AddComponent<CharacterController>();
    SceneObject& zone = Box("Zone", {0, 1, 4});
    zone.GetComponent<BoxCollider>()->isTrigger = true;
    auto& trigger = *zone.GetComponent<BoxCollider>();
    EXPECT_TRUE(physics.Overlapping(trigger).empty());
    physics.MoveCharacter(character, {0, 0, 4});
    const auto found = physics.Overlapping(trigger);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], &character);
    physics.MoveCharacter(character, {0, 0, -4});
    EXPECT_TRUE(physics.Overlapping(trigger).empty());
}

TEST_F(PhysicsWorldTest, MeshColliderTakesTheFiltersMeshAndIsHitOnItsFrontFaces) {
    for (bool convex : {false, true}) {
        SCOPED_TRACE(convex ? "convex" : "triangles");
        SceneObject& object = world.CreateObject("Model");
        object.transform.localPosition = {0, 0, 5};
        object.transform.localRotation = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0));
        auto& collider = object.AddComponent<MeshCollider>();
        collider.SetConvex(convex);
        EXPECT_FALSE(physics.Raycast({0, 0, 0}, {0, 0, 1}));  // no mesh yet
        object.AddComponent<render::MeshFilter>().mesh = Cube();
        const auto hit = physics.Raycast({0, 0, 0}, {0, 0, 1});
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->object.Get(), &object);
        EXPECT_NEAR(hit->distance, 5.0f - std::sqrt(0.5f), 1e-4);
        if (!convex)
            EXPECT_FALSE(physics.Raycast({0, 0, 5}, {0, 0, 1}));  // from inside: back faces only
        world.Destroy(object);
    }
}

// A trigger volume's test with a tag finds only the objects of that tag among those it touches.
TEST_F(PhysicsWorldTest, OverlappingWithATagFindsOnlyThatTagsObjects) {
    SceneObject& zone = Box("Zone", {0, 0, 0});
    auto& volume = *zone.GetComponent<BoxCollider>();
    volume.isTrigger = true;
    volume.SetSize(glm::vec3(4.0f));
    SceneObject& player = Box("Player", {1, 0, 0});
    player.tag = "Player";
    SceneObject& floor = Box("Floor", {-1, 0, 0});
    Box("Away", {10, 0, 0}).tag = "Player";
    struct Case {
        const char* tag;
        std::vector<SceneObject*> expected;
    };
    const Case cases[] = {
        {"", {&player, &floor}},
        {"Player", {&player}},
        {"Nobody", {}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.tag);
        std::vector<SceneObject*> found;
        for (Collider* collider : physics.Overlapping(volume, entry.tag))
            found.push_back(&collider->Owner());
        std::sort(found.begin(), found.end());
        std::vector<SceneObject*> expected = entry.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
    }
}

// The filter's mesh is read at each query: a mesh swapped, or a filter replaced by another,
// between two queries is what the next one hits.
TEST_F(PhysicsWorldTest, AFiltersMeshSwappedBetweenQueriesIsWhatTheNextOneHits) {
    SceneObject& object = world.CreateObject("Model");
    object.transform.localPosition = {0, 0, 5};
    object.AddComponent<MeshCollider>();
    auto* filter = &object.AddComponent<render::MeshFilter>();
    filter->mesh = Cube();
    EXPECT_NEAR(physics.Raycast({0, 0, 0}, {0, 0, 1})->distance, 4.5f, 1e-4);
    auto larger = std::make_shared<render::Mesh>(*Cube());
    for (glm::vec3& position : larger->positions) position *= 2.0f;
    filter->mesh = larger;
    EXPECT_NEAR(physics.Raycast({0, 0, 0}, {0, 0, 1})->distance, 4.0f, 1e-4);
    world.Destroy(*filter);
    EXPECT_FALSE(physics.Raycast({0, 0, 0}, {0, 0, 1})) << "no filter, no mesh";
    object.AddComponent<render::MeshFilter>().mesh = Cube();
    EXPECT_NEAR(physics.Raycast({0, 0, 0}, {0, 0, 1})->distance, 4.5f, 1e-4);
}

// A large mesh's shape is built once, on a worker, and shared by every collider of the mesh; its
// colliders are left out until it is ready, and a scale change (a model's reveal) scales the
// shared shape in place instead of building it again.
TEST_F(PhysicsWorldTest, AMeshShapeIsBuiltOnceOnAWorkerAndSharedThroughScaleChanges) {
    const std::shared_ptr<render::Mesh> sheet = Sheet();
    ASSERT_GT(sheet->TriangleCount(), 4096u);
    SceneObject& first = world.CreateObject("First");
    SceneObject& second = world.CreateObject("Second");
    second.transform.localPosition = {5, 0, 0};
    for (SceneObject* object : {&first, &second}) {
        object->AddComponent<render::MeshFilter>().mesh = sheet;
        object->AddComponent<MeshCollider>();
    }
    const glm::vec3 down{0, -1, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!physics.Raycast({5, 1, 0}, down) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(physics.Raycast({5, 1, 0}, down)) << "ready within the deadline";
    const auto hit = physics.Raycast({0, 1, 0}, down);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object.Get(), &first);
    EXPECT_NEAR(hit->distance, 1.0f, 1e-4);
    EXPECT_EQ(physics.MeshShapesBuilt(), 1u);

    // From nothing to twice its size, as a reveal animates it: the edge moves out with the scale.
    for (int step = 1; step <= 40; ++step) {
        const float scale = float(step) / 20.0f;
        first.transform.localScale = glm::vec3(scale);
        SCOPED_TRACE(scale);
        EXPECT_EQ(static_cast<bool>(physics.Raycast({0.4f * scale - 0.01f, 1, 0}, down)), true);
        EXPECT_EQ(static_cast<bool>(physics.Raycast({0.6f * scale + 0.01f, 1, 0.6f}, down)), false);
    }
    EXPECT_EQ(physics.MeshShapesBuilt(), 1u) << "scaled in place";

    // A third collider of the same mesh takes the shape as it is, at once.
    SceneObject& third = world.CreateObject("Third");
    third.transform.localPosition = {-5, 0, 0};
    third.AddComponent<render::MeshFilter>().mesh = sheet;
    third.AddComponent<MeshCollider>();
    EXPECT_TRUE(physics.Raycast({-5, 1, 0}, down));
    EXPECT_EQ(physics.MeshShapesBuilt(), 1u);
}

// Bullet reads the mesh's own arrays only when every index lies inside them; a mesh with one
// past its vertices is read as a copy without that triangle.
TEST_F(PhysicsWorldTest, TrianglesWithAnIndexPastTheVerticesAreLeftOut) {
    auto mesh = std::make_shared<render::Mesh>();
    mesh->positions = {{-1, 0, -1}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 1}};
    // The first triangle faces up over x, z < 0; the second names a vertex that is not there.
    mesh->indices = {0, 1, 2, 3, 2, 7};
    mesh->subMeshes.push_back({0, 6, render::Topology::Triangles});
    SceneObject& object = world.CreateObject("Broken");
    object.AddComponent<MeshCollider>().SetSharedMesh(mesh);
    EXPECT_TRUE(physics.Raycast({-0.8f, 1, -0.8f}, {0, -1, 0}));
    EXPECT_FALSE(physics.Raycast({0.5f, 1, 0.5f}, {0, -1, 0}));
}

TEST_F(PhysicsWorldTest, RayFromInsideABoxDoesNotHitIt) {
    Box("Around", {0, 0, 0});
    SceneObject& ahead = Box("Ahead", {0, 0, 5});
    const auto hit = physics.Raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object.Get(), &ahead);
}

TEST_F(PhysicsWorldTest, TriggersCanBeLeftOut) {
    SceneObject& trigger = Box("Trigger", {0, 0, 5});
    trigger.GetComponent<BoxCollider>()->isTrigger = true;
    SceneObject& wall = Box("Wall", {0, 0, 10});
    EXPECT_EQ(physics.Raycast({0, 0, 0}, {0, 0, 1})->object.Get(), &trigger);
    EXPECT_EQ(physics.Raycast({0, 0, 0}, {0, 0, 1}, 100.0f, ALL_LAYERS, QueryTriggers::Ignore)
                  ->object.Get(),
              &wall);
}

TEST_F(PhysicsWorldTest, SphereCastAndOverlapSphere) {
    SceneObject& box = Box("Box", {0.8f, 0, 5}, layers::GROUND);
    EXPECT_FALSE(physics.Raycast({0, 0, 0}, {0, 0, 1}));
    const auto hit = physics.SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 100.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object.Get(), &box);
    EXPECT_FALSE(
        physics.SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 100.0f, layers::GetMask({"Default"})));

    const auto overlapping = physics.OverlapSphere({0, 0, 5}, 0.5f);
    ASSERT_EQ(overlapping.size(), 1u);
    EXPECT_EQ(overlapping[0], box.GetComponent<BoxCollider>());
    EXPECT_TRUE(physics.OverlapSphere({0, 0, 5}, 0.2f).empty());
    EXPECT_TRUE(physics.OverlapSphere({0, 0, 5}, 0.5f, layers::GetMask({"UI"})).empty());
}

}  // namespace
}  // namespace engine::physics
