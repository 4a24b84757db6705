#include "engine/core/Clock.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

#include <gtest/gtest.h>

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
