// The character capsule walking into and along walls, on a floor, and the trigger volumes that
// see it and other colliders come and go.

#include "engine/core/Clock.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/TriggerVolume.h"

#include <gtest/gtest.h>

#include <string>

namespace engine::physics {
namespace {

class CharacterTest : public ::testing::Test {
protected:
    void SetUp() override {
        Box("Floor", {0.0f, -0.05f, 0.0f}, {20.0f, 0.1f, 20.0f});
        Box("Wall", {0.0f, 1.0f, 2.1f}, {4.0f, 2.0f, 0.2f});  // its face at z = 2
        character = &body.AddComponent<CharacterController>();
        character->SetRadius(0.25f);
        character->SetHeight(1.8f);
        character->SetCenter({0.0f, 0.9f + character->skinWidth, 0.0f});
    }
    SceneObject& Box(const char* name, glm::vec3 at, glm::vec3 size) {
        SceneObject& object = world.CreateObject(name);
        object.transform.localPosition = at;
        object.AddComponent<BoxCollider>().SetSize(size);
        return object;
    }

    ManualClock clock;
    World world{clock};
    PhysicsWorld physics{world};
    SceneObject& body = world.CreateObject("Body");
    CharacterController* character = nullptr;
};

TEST_F(CharacterTest, WallsStopTheCapsuleASkinAwayAndItSlidesAlongThem) {
    struct Row {
        const char* what;
        glm::vec3 motion;
        glm::vec3 expected;
        unsigned flags;
    };
    const float stop = 2.0f - 0.25f - character->skinWidth;
    const Row rows[] = {
        {"short of the wall", {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, collision_flags::NONE},
        {"into the wall", {0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, stop}, collision_flags::SIDES},
        {"along it", {1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, stop}, collision_flags::SIDES},
        {"down onto the floor", {0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, stop}, collision_flags::BELOW},
    };
    for (const Row& row : rows) {
        unsigned flags = character->Move(row.motion);
        glm::vec3 at = body.transform.Position();
        EXPECT_NEAR(at.x, row.expected.x, 2e-3f) << row.what;
        EXPECT_NEAR(at.y, row.expected.y, 2e-3f) << row.what;
        EXPECT_NEAR(at.z, row.expected.z, 2e-3f) << row.what;
        EXPECT_EQ(flags, row.flags) << row.what;
    }
    EXPECT_TRUE(character->IsGrounded());
}

TEST_F(CharacterTest, RaysPassThroughTheCapsuleButTriggersSeeIt) {
    EXPECT_FALSE(physics.Raycast({0.0f, 1.0f, -1.0f}, {0.0f, 0.0f, 1.0f}, 1.5f).has_value());

    SceneObject& zone = world.CreateObject("Zone");
    zone.transform.localPosition = {0.0f, 1.0f, 1.0f};
    auto& box = zone.AddComponent<BoxCollider>();
    box.SetSize({2.0f, 2.0f, 1.0f});
    box.isTrigger = true;
    auto& volume = zone.AddComponent<TriggerVolume>();
    volume.tagFilter = "Player";
    std::string seen;
    volume.onTriggerEnter.AddListener([&](SceneObject& object) { seen += "+" + object.name; });
    volume.onTriggerExit.AddListener([&](SceneObject& object) { seen += "-" + object.name; });
    SceneObject& crate = Box("Crate", {0.0f, 0.5f, 1.0f}, glm::vec3(0.2f));

    body.tag = "Player";
    volume.Check();
    EXPECT_EQ(seen, "") << "the capsule stands outside; the crate has no tag";
    character->Move({0.0f, 0.0f, 1.0f});
    volume.Check();
    volume.Check();
    EXPECT_EQ(seen, "+Body") << "enter once";
    character->Move({0.0f, 0.0f, -1.0f});
    volume.Check();
    EXPECT_EQ(seen, "+Body-Body");

    crate.tag = "Player";
    volume.Check();
    crate.SetActive(false);
    volume.Check();
    EXPECT_EQ(seen, "+Body-Body+Crate-Crate") << "switched off inside counts as leaving";
    crate.SetActive(true);
    volume.Check();
    zone.SetActive(false);
    EXPECT_EQ(seen, "+Body-Body+Crate-Crate+Crate-Crate") << "a volume switched off lets go";
}

}  // namespace
}  // namespace engine::physics
