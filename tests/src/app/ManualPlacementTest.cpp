// Putting a model down on the floor by hand on one headset process, signed in to the local
// platform over https and in its room on a real nats-server: a model of several materials,
// opened by the room, is set to full size from its outliner row, turns into a ghost on the
// floor, follows the right controller's ray where it meets the ground and is put down by the
// trigger, with each renderer's material list, its colliders and the ray's and curve caster's
// masks as they were before, and its pose goes to the room.

#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/NatsServerProcess.h"
#include "tests/support/BareRealtimeComponent.h"
#include "tests/support/HeadsetProcess.h"
#include "tests/support/ModelSteps.h"
#include "tests/support/PlatformSim.h"
#include "tests/support/RoomPlatformTest.h"
#include "tests/support/SceneDump.h"
#include "tests/support/SignInSteps.h"
#include "tests/support/SpawnRecordOnce.h"

#include "src/modelspace/realtime/TQXRVistriumObjectTrackerModel.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

namespace {

using test_support::VectorOf;

using ManualPlacementTest = test_support::RoomPlatformTest;

// The platform's listing whose preview (file "PF-1047") has parts of several materials each.
constexpr const char* MODEL = "Turbine Assembly 47";

// Waits for the room's model to stand at its size, then dumps the scene at each stage: on its
// slot, ghosted, after each of two aims of the ray, and put down.
const std::string STAGES = std::string(R"(wait-count Avatar 2 30
wait-object "Turbine Assembly 47" 60
)") + test_support::MODELS_REVEALED +
                           R"(dump
click Rows/SceneObject_1/FullScale/Off
frames 2
dump
xr-aim right RigRoom/Floor 1 0.05 2
xr-stick right 0 1
frames 5
dump
xr-aim right RigRoom/Floor -1.5 0.05 3
frames 5
dump
xr-press right trigger
frames 3
xr-release right trigger
dump
quit
)";

// Reads the room's pose model without applying it anywhere.
using PoseWatcher = test_support::BareRealtimeComponent<TQXRVistriumObjectTrackerModel>;

const nlohmann::json* Find(const nlohmann::json& object,
                           const std::function<bool(const nlohmann::json&)>& match) {
    if (match(object)) return &object;
    if (object.contains("children")) {
        for (const auto& child : object["children"]) {
            if (const nlohmann::json* found = Find(child, match)) return found;
        }
    }
    return nullptr;
}

const nlohmann::json& Named(const nlohmann::json& dump, const std::string& name) {
    for (const auto& root : dump["objects"]) {
        if (const nlohmann::json* found =
                Find(root, [&](const nlohmann::json& object) { return object["name"] == name; }))
            return *found;
    }
    static const nlohmann::json none;
    return none;
}

const nlohmann::json& ComponentOf(const nlohmann::json& object, const std::string& type) {
    static const nlohmann::json none;
    if (!object.contains("components")) return none;
    for (const auto& component : object["components"]) {
        if (component["type"] == type) return component;
    }
    return none;
}

// The object named `name` under the right controller.
const nlohmann::json& RightHand(const nlohmann::json& dump, const std::string& name) {
    const nlohmann::json* found = Find(Named(dump, "RightController"),
                                       [&](const auto& object) { return object["name"] == name; });
    static const nlohmann::json none;
    return found ? *found : none;
}

// What placing borrows and gives back, as one dump shows it.
struct Borrowed {
    std::vector<std::vector<std::string>> materials;  // per renderer, in dump order
    std::vector<bool> colliders;
    unsigned rayMask = 0;
    unsigned curveMask = 0;

    static Borrowed Of(const nlohmann::json& dump) {
        Borrowed borrowed;
        std::function<void(const nlohmann::json&)> visit = [&](const nlohmann::json& object) {
            if (object.contains("components")) {
                for (const auto& component : object["components"]) {
                    if (component.contains("materials"))
                        borrowed.materials.push_back(
                            component["materials"].get<std::vector<std::string>>());
                    std::string type = component["type"];
                    if (type.ends_with("Collider"))
                        borrowed.colliders.push_back(component["enabled"]);
                }
            }
            if (object.contains("children")) {
                for (const auto& child : object["children"]) visit(child);
            }
        };
        visit(Named(dump, MODEL));
        borrowed.rayMask = ComponentOf(RightHand(dump, "TeleportInteractor"), "XRRayInteractor")
                               .value("raycastMask", 0u);
        borrowed.curveMask = ComponentOf(RightHand(dump, "NearFarInteractor"), "NearFarInteractor")
                                 .value("farCastMask", 0u);
        return borrowed;
    }
};

TEST_F(ManualPlacementTest, AGhostFollowsTheGroundRayAndIsPutDownAsItWasBefore) {
    test_support::PlatformSim& simulator = *platform;

    // The test's own client in the room opens the model and reads the pose the headset publishes.
    engine::realtime::testing::Headset client(ClientSettings(), NatsConnections());
    engine::SceneObject& trackerObject = client.world.CreateObject("TQXRVistriumObjectTracker");
    trackerObject.AddComponent<engine::realtime::RealtimeView>().viewID =
        "TQXRVistriumObjectTracker";
    auto& poses = trackerObject.AddComponent<PoseWatcher>();
    // The record as a manager writes it, members in their order.
    test_support::SpawnRecordOnce spawn(
        client, R"({"threeDAssetID":"PF-1047","assetName":"Turbine Assembly 47",)"
                R"("directURL":"","inZidoVozo":false,"timestamp":1})");
    client.client->Connect("acme.test");

    test_support::HeadsetProcess headset(simulator.settingsPath(), folder, "placing",
                                         test_support::TypedSignInSteps("acme.test") + STAGES);
    int exitCode = test_support::RunBesideSpawn(headset, spawn, simulator);
    ASSERT_EQ(exitCode, 0) << headset.Output() << headset.Log();

    std::vector<nlohmann::json> dumps;
    std::istringstream lines(headset.Output());
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("{")) dumps.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(dumps.size(), 5u) << headset.Output();
    const nlohmann::json &onSlot = dumps[0], &ghosted = dumps[1], &put = dumps[4];

    const Borrowed before = Borrowed::Of(onSlot);
    using Names = std::vector<std::string>;
    ASSERT_EQ(before.materials, (std::vector<Names>{{"Red", "Green", "Blue"}, {"Green", "Blue"}}));
    ASSERT_FALSE(before.colliders.empty());
    const glm::vec3 slot = VectorOf(Named(onSlot, MODEL)["position"]);

    // A ghost at full size on the floor 4 m further along z, nothing on it to hit, the ray on
    // the ground only and the curve caster as it was.
    const nlohmann::json& ghost = Named(ghosted, MODEL);
    EXPECT_TRUE(ComponentOf(ghost, "VistriumObjectPlacement").value("isPlacing", false));
    EXPECT_LT(glm::distance(VectorOf(ghost["position"]),
                            slot * glm::vec3(1, 0, 1) + glm::vec3(0.0f, 0.0f, 4.0f)),
              1e-4f);
    EXPECT_FALSE(ghost.contains("localScale")) << "1:1";
    const Borrowed during = Borrowed::Of(ghosted);
    for (const auto& slots : during.materials) {
        for (const auto& material : slots) EXPECT_EQ(material, "GhostMaterial");
    }
    for (bool on : during.colliders) EXPECT_FALSE(on);
    EXPECT_EQ(during.rayMask, 1u << 9) << "the Ground layer only";
    EXPECT_EQ(during.curveMask, before.curveMask);

    // Where the ray meets the ground, the ghost stands; a second aim takes it along.
    std::vector<glm::vec3> hits;
    for (const nlohmann::json* dump : {&dumps[2], &dumps[3]}) {
        const nlohmann::json& ray =
            ComponentOf(RightHand(*dump, "TeleportInteractor"), "XRRayInteractor");
        ASSERT_TRUE(ray.contains("hitPoint")) << ray.dump();
        glm::vec3 hit = VectorOf(ray["hitPoint"]);
        EXPECT_LT(
            glm::distance(VectorOf(Named(*dump, MODEL)["position"]), glm::vec3(hit.x, 0.0f, hit.z)),
            1e-4f);
        hits.push_back(hit);
    }
    EXPECT_GT(glm::distance(hits[0], hits[1]), 0.5f);

    // Put down by the trigger where the ray left it (the rig settles by a fraction of a
    // millimetre in the frames up to the press), with everything it had before.
    const nlohmann::json& placed = Named(put, MODEL);
    EXPECT_FALSE(ComponentOf(placed, "VistriumObjectPlacement").value("isPlacing", true));
    EXPECT_LT(glm::distance(VectorOf(placed["position"]), glm::vec3(hits[1].x, 0.0f, hits[1].z)),
              0.01f);
    const Borrowed after = Borrowed::Of(put);
    EXPECT_EQ(after.materials, before.materials);
    EXPECT_EQ(after.colliders, before.colliders);
    EXPECT_EQ(after.rayMask, before.rayMask);
    EXPECT_EQ(after.curveMask, before.curveMask);

    // The room has the pose it was put down in, with no pedestal to show. The headset sent it
    // as it ended; the test's client applies it once its own frames have taken it in.
    const glm::vec3 putDown = VectorOf(placed["position"]);
    auto arrived = [&] {
        TQXRVistriumObjectTrackerModel* pose = poses.Model();
        return pose && pose->nameInScene.Get() == MODEL &&
               glm::distance(pose->position.Get(), putDown) < 1e-5f;
    };
    engine::realtime::testing::PumpUntil([&] { client.Step(); }, arrived, std::chrono::seconds(30));
    TQXRVistriumObjectTrackerModel* pose = poses.Model();
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->nameInScene.Get(), MODEL);
    EXPECT_LT(glm::distance(pose->position.Get(), putDown), 1e-5f);
    EXPECT_FALSE(pose->showPedestal.Get());
}

}  // namespace
