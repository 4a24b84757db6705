// Two headsets of one environment and the test's own client in one room, through a real
// nats-server on loopback: spawn records that would fetch from outside load nothing anywhere, a
// model opened by the room loads on both headsets, and the pose of that model, held and moved by
// the test's client through its grab interactable, reaches both; and a headset's own grab and
// move through its simulated controller shows on the other.

#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/NatsServerProcess.h"
#include "tests/support/BareRealtimeComponent.h"
#include "tests/support/DeviceCodeApprover.h"
#include "tests/support/HeadsetProcess.h"
#include "tests/support/ModelSteps.h"
#include "tests/support/PlatformSim.h"
#include "tests/support/RoomPlatformTest.h"
#include "tests/support/SceneDump.h"
#include "tests/support/SignInSteps.h"

#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/realtime/TQXRVistriumManagerModel.h"
#include "src/modelspace/vistrium/TQXRTrackObject.h"
#include "src/modelspace/vistrium/TQXRVistriumManager.h"
#include "src/modelspace/vistrium/TQXRVistriumObjectTracker.h"
#include "src/modelspace/vistrium/VistriumPrefabs.h"
#include "src/modelspace/vistrium/VistriumSpawnRecord.h"
#include "src/rig/realtime/RealtimeConnectionManager.h"

#include "engine/core/Prefabs.h"
#include "engine/realtime/Equality.h"
#include "engine/xr/XRGrabInteractable.h"
#include "engine/xr/XRInteractor.h"
#include "engine/xr/XRKnob.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

using test_support::VectorOf;

using SharedPosesTest = test_support::RoomPlatformTest;

using engine::realtime::testing::Headset;
using test_support::SignInSteps;

using SpawnRecordWriter = test_support::BareRealtimeComponent<TQXRVistriumManagerModel>;

// Reads the room's pose model without applying it anywhere.
using PoseWatcher = test_support::BareRealtimeComponent<TQXRVistriumObjectTrackerModel>;

// The test's own hands on the room's models, on objects of the views the headsets use: the
// manager's spawn record to write and the tracker's pose model to read.
struct RoomModels {
    SpawnRecordWriter& spawn;
    PoseWatcher& poses;
};
RoomModels AddRoomModels(engine::World& world) {
    engine::SceneObject& managerObject = world.CreateObject("TQXRVistriumManager");
    managerObject.AddComponent<engine::realtime::RealtimeView>().viewID = "TQXRVistriumManager";
    auto& spawn = managerObject.AddComponent<SpawnRecordWriter>();
    engine::SceneObject& trackerObject = world.CreateObject("TQXRVistriumObjectTracker");
    trackerObject.AddComponent<engine::realtime::RealtimeView>().viewID =
        "TQXRVistriumObjectTracker";
    return {spawn, trackerObject.AddComponent<PoseWatcher>()};
}

// The last scene dump a headset printed.
nlohmann::json LastDump(const std::string& output) {
    std::size_t at = output.rfind("\n{");
    return nlohmann::json::parse(at == std::string::npos ? output : output.substr(at + 1));
}

// The result points into the dump itself, so it holds only while that dump lives and stays
// unchanged. The scan takes the first object with this name and gives null when there is none.
// Indexing a const json needs the key to exist, so the dump must have "objects" and each entry a
// "name".
const nlohmann::json* Root(const nlohmann::json& dump, const std::string& name) {
    for (const auto& object : dump["objects"]) {
        if (object["name"] == name) return &object;
    }
    return nullptr;
}

const nlohmann::json* ComponentOf(const nlohmann::json& object, const std::string& type) {
    // A dump leaves out an object's empty list of components.
    if (!object.contains("components")) return nullptr;
    for (const auto& component : object["components"]) {
        if (component["type"] == type) return &component;
    }
    return nullptr;
}

std::string Record(const std::string& id, const std::string& name, const std::string& url) {
    return VistriumSpawnRecord{id, name, url, false}.ToJson(1);
}

TEST_F(SharedPosesTest, AHeldModelsPoseReachesEveryHeadsetAndHostileSpawnsLoadNothing) {
    test_support::PlatformSim& simulator = *platform;
    std::string secondSettings = simulator.SettingsWithOwnData("second");
    ASSERT_FALSE(secondSettings.empty());

    // Each headset loads the room's model, says so once it stands revealed, and shows its pose
    // once the last move has reached it.
    const std::string scenario = SignInSteps("acme.test") +
                                 "wait-count Avatar 3 30\n"
                                 "wait-object Engine 40\n" +
                                 test_support::MODELS_REVEALED +
                                 "echo revealed\n"
                                 "wait-near Engine 0.25 1.4 1.5 0.0001 60\n"
                                 "wait-state Engine localScale [0.3,0.3,0.3] 30\n"
                                 "wait-state Engine XRKnob.value 0.8 30\n"
                                 "dump\n"
                                 "quit\n";
    test_support::HeadsetProcess first(simulator.settingsPath(), folder, "first", scenario);
    test_support::HeadsetProcess second(secondSettings, folder, "second", scenario);

    // The test's client: a manager's spawn record, the pose tracker and a wrapper of the model.
    Headset mover(ClientSettings(), NatsConnections());
    RegisterVistriumPrefabs();
    engine::World& world = mover.world;
    engine::SceneObject& managerObject = world.CreateObject("TQXRVistriumManager");
    managerObject.AddComponent<engine::realtime::RealtimeView>().viewID = "TQXRVistriumManager";
    auto& manager = managerObject.AddComponent<TQXRVistriumManager>();
    TQXRVistriumManager::SetInstance(&manager);
    auto& spawn = managerObject.AddComponent<SpawnRecordWriter>();
    engine::SceneObject& trackerObject = world.CreateObject("TQXRVistriumObjectTracker");
    trackerObject.AddComponent<engine::realtime::RealtimeView>().viewID =
        "TQXRVistriumObjectTracker";
    auto& tracker = trackerObject.AddComponent<TQXRVistriumObjectTracker>();
    engine::SceneObject& wrapper = *engine::Prefabs::Instantiate(world, "Vistrium_Wrapper");
    wrapper.name = "Engine";
    manager.GetModels().push_back(&wrapper.AddComponent<VistriumObject>());
    wrapper.transform.SetPosition({-0.6f, 0.85f, 0.75f});
    wrapper.SetActive(true);
    auto& grab = *wrapper.GetComponent<engine::xr::XRGrabInteractable>();
    auto& knob = *wrapper.GetComponent<engine::xr::XRKnob>();
    auto& hand = world.CreateObject("Hand").AddComponent<engine::xr::XRInteractor>();
    mover.client->Connect("acme.test");

    const glm::vec3 finalPosition{0.25f, 1.4f, 1.5f};
    const glm::vec3 finalScale{0.3f, 0.3f, 0.3f};
    const float finalKnob = 0.8f;
    test_support::DeviceCodeApprover approve{simulator, {"ada", "ben"}};
    enum class Step { Meet, ForeignAddress, Spawn, Load, Move, Hold } step = Step::Meet;
    int calls = 0;
    auto drive = [&] {
        approve();
        mover.Step();
        RealtimeConnectionManager::clientID = mover.client->ClientID();
        ++calls;
        auto confirmed = [&] { return !spawn.Model()->vistriumJson.PendingConfirmation(); };
        switch (step) {
            case Step::Meet:
                if (mover.client->Clients().size() == 3 && spawn.Model() && tracker.Model()) {
                    spawn.Model()->vistriumJson.Set(Record("../../etc/passwd", "Hostile", ""));
                    step = Step::ForeignAddress;
                }
                break;
            case Step::ForeignAddress:
                if (confirmed()) {
                    spawn.Model()->vistriumJson.Set(
                        Record("vistrium-cube-050", "Foreign", "https://evil.example/model.glb"));
                    step = Step::Spawn;
                }
                break;
            case Step::Spawn:
                if (confirmed()) {
                    spawn.Model()->vistriumJson.Set(Record("vistrium-cube-050", "Engine", ""));
                    step = Step::Load;
                    calls = 0;
                }
                break;
            case Step::Load:
                // Once both headsets stand the model revealed.
                if (first.Output().find("revealed") != std::string::npos &&
                    second.Output().find("revealed") != std::string::npos) {
                    ASSERT_TRUE(grab.BeginSelect(hand));
                    step = Step::Move;
                    calls = 0;
                }
                break;
            case Step::Move: {
                float along = std::min(1.0f, static_cast<float>(calls) / 30.0f);
                wrapper.transform.SetPosition(
                    glm::mix(glm::vec3{-0.6f, 0.85f, 0.75f}, finalPosition, along));
                wrapper.transform.SetRotation(
                    glm::angleAxis(glm::radians(90.0f * along), glm::vec3{0.0f, 1.0f, 0.0f}));
                wrapper.transform.localScale = glm::mix(glm::vec3(0.4f), finalScale, along);
                knob.SetValue(0.5f + (finalKnob - 0.5f) * along);
                if (along == 1.0f) step = Step::Hold;
                break;
            }
            case Step::Hold:
                break;
        }
    };
    ASSERT_EQ(first.Wait(drive, std::chrono::seconds(120)), 0) << first.Log();
    ASSERT_EQ(second.Wait(drive, std::chrono::seconds(60)), 0) << second.Log();
    ASSERT_EQ(step, Step::Hold);
    EXPECT_TRUE(grab.IsSelected());

    for (const test_support::HeadsetProcess* headset : {&first, &second}) {
        SCOPED_TRACE(headset->logPath);
        const std::string log = headset->Log();
        EXPECT_NE(log.find("Vistrium refused a spawn record: its file id cannot name a file"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("Vistrium refused a spawn record: its address is outside"),
                  std::string::npos);
        nlohmann::json dump = LastDump(headset->Output());
        EXPECT_EQ(Root(dump, "Hostile"), nullptr);
        EXPECT_EQ(Root(dump, "Foreign"), nullptr);
        const nlohmann::json* engineModel = Root(dump, "Engine");
        ASSERT_NE(engineModel, nullptr);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(engineModel->at("position")[axis].get<float>(), finalPosition[axis], 1e-4);
            EXPECT_NEAR(engineModel->at("localScale")[axis].get<float>(), finalScale[axis], 1e-4);
        }
        const nlohmann::json* knobState = ComponentOf(*engineModel, "XRKnob");
        ASSERT_NE(knobState, nullptr) << engineModel->dump();
        EXPECT_NEAR(knobState->at("value").get<float>(), finalKnob, 1e-4);
        // Moved off its slot: the pedestal hides, and the passthrough switch leaves it so.
        const nlohmann::json* model = ComponentOf(*engineModel, "VistriumObject");
        ASSERT_NE(model, nullptr);
        EXPECT_TRUE(model->at("pedestalIsHidden").get<bool>());
        const nlohmann::json* pedestal = Root(dump, "Vistrium_Pedestal");
        ASSERT_NE(pedestal, nullptr);
        EXPECT_FALSE(pedestal->at("active").get<bool>());
    }
    TQXRVistriumManager::SetInstance(nullptr);
}

// The dump stores x, y, z, w while glm's constructor takes w first, hence index 3 in front. For
// example [0, 0.7071, 0, 0.7071] becomes w 0.7071 and y 0.7071, a quarter turn about y. An object
// without a rotation counts as unturned.
glm::quat RotationOf(const nlohmann::json& object) {
    if (!object.contains("rotation")) return {1.0f, 0.0f, 0.0f, 0.0f};
    const nlohmann::json& value = object["rotation"];
    return {value[3].get<float>(), value[0].get<float>(), value[1].get<float>(),
            value[2].get<float>()};
}

TEST_F(SharedPosesTest, AHeadsetsOwnGrabAndMoveThroughItsControllerShowsOnTheOther) {
    test_support::PlatformSim& simulator = *platform;
    std::string secondSettings = simulator.SettingsWithOwnData("second");
    ASSERT_FALSE(secondSettings.empty());

    // The mover points its right hand at the model on its slot, grips it, carries it up and to
    // the right while turning the hand, lets go and leaves; the watcher shows its pose once the
    // mover has left the room.
    const std::string grab = SignInSteps("acme.test") +
                             "wait-count Avatar 3 30\n"
                             "wait-object Engine 40\n" +
                             std::string(test_support::MODELS_REVEALED) +
                             "xr-aim right Engine\n"
                             "frames 5\n"
                             "xr-press right grip\n"
                             "frames 5\n"
                             "xr-pose right 0.5 1.3 0.5 35 -10 15\n"
                             "frames 20\n"
                             "xr-release right grip\n"
                             "frames 10\n"
                             "dump\n"
                             "quit\n";
    const std::string watch = SignInSteps("acme.test") +
                              "wait-count Avatar 3 30\n"
                              "wait-object Engine 40\n"
                              "wait-count Avatar 2 90\n"
                              "frames 10\n"
                              "dump\n"
                              "quit\n";
    test_support::HeadsetProcess watcher(simulator.settingsPath(), folder, "watcher", watch);
    test_support::HeadsetProcess holder(secondSettings, folder, "holder", grab);

    // The test's client only writes the spawn record and reads the room's last pose.
    Headset client(ClientSettings(), NatsConnections());
    const RoomModels models = AddRoomModels(client.world);
    SpawnRecordWriter& spawn = models.spawn;
    PoseWatcher& poses = models.poses;
    client.client->Connect("acme.test");

    test_support::DeviceCodeApprover approve{simulator, {"ada", "ben"}};
    bool spawned = false;
    auto drive = [&] {
        approve();
        client.Step();
        if (!spawned && client.client->Clients().size() == 3 && spawn.Model() && poses.Model()) {
            spawn.Model()->vistriumJson.Set(Record("vistrium-cube-050", "Engine", ""));
            spawned = true;
        }
    };
    ASSERT_EQ(holder.Wait(drive, std::chrono::seconds(120)), 0) << holder.Log();
    ASSERT_EQ(watcher.Wait(drive, std::chrono::seconds(60)), 0) << watcher.Log();

    nlohmann::json held = nlohmann::json::parse(holder.Output());
    nlohmann::json watched = nlohmann::json::parse(watcher.Output());
    const nlohmann::json* heldModel = Root(held, "Engine");
    const nlohmann::json* watchedModel = Root(watched, "Engine");
    ASSERT_NE(heldModel, nullptr);
    ASSERT_NE(watchedModel, nullptr);

    // Carried off its slot and turned by the hand, on the headset that held it.
    const glm::vec3 position = VectorOf(heldModel->at("position"));
    const glm::quat rotation = RotationOf(*heldModel);
    EXPECT_GT(glm::distance(position, glm::vec3(0.0f, 0.85f, 0.75f)), 0.1f) << heldModel->dump();
    EXPECT_LT(std::abs(glm::dot(rotation, glm::quat(1, 0, 0, 0))), 0.99f);
    const nlohmann::json* grabState = ComponentOf(*heldModel, "XRGrabInteractable");
    ASSERT_NE(grabState, nullptr);
    EXPECT_FALSE(grabState->at("selected").get<bool>()) << "let go before the dump";

    // The same pose on the other headset, within the room's equality tolerances.
    glm::vec3 offset = VectorOf(watchedModel->at("position")) - position;
    EXPECT_LT(glm::dot(offset, offset), engine::realtime::VECTOR_EQUAL_SQUARED_DISTANCE)
        << watchedModel->dump();
    EXPECT_GT(glm::dot(RotationOf(*watchedModel), rotation), engine::realtime::ROTATION_EQUAL_DOT);
    offset = VectorOf(watchedModel->at("localScale")) - VectorOf(heldModel->at("localScale"));
    EXPECT_LT(glm::dot(offset, offset), engine::realtime::VECTOR_EQUAL_SQUARED_DISTANCE);
    EXPECT_FLOAT_EQ(ComponentOf(*watchedModel, "XRKnob")->at("value").get<float>(),
                    ComponentOf(*heldModel, "XRKnob")->at("value").get<float>());
    // Off its slot on both: the pedestal hides, and the passthrough switch leaves it so.
    for (const nlohmann::json* dump : {&held, &watched}) {
        const nlohmann::json* model = ComponentOf(*Root(*dump, "Engine"), "VistriumObject");
        ASSERT_NE(model, nullptr);
        EXPECT_TRUE(model->at("pedestalIsHidden").get<bool>());
        EXPECT_FALSE(Root(*dump, "Vistrium_Pedestal")->at("active").get<bool>());
    }

    // The room's last pose is the holder's own, once the test's client has taken it in.
    engine::realtime::testing::PumpUntil(
        [&] { client.Step(); },
        [&] {
            return poses.Model() && glm::distance(poses.Model()->position.Get(), position) < 1e-4f;
        },
        std::chrono::seconds(30));
    ASSERT_TRUE(poses.Model());
    EXPECT_EQ(poses.Model()->nameInScene.Get(), "Engine");
    EXPECT_NE(poses.Model()->actingClient.Get(), client.client->ClientID());
    offset = poses.Model()->position.Get() - position;
    EXPECT_LT(glm::dot(offset, offset), engine::realtime::VECTOR_EQUAL_SQUARED_DISTANCE);
}

// Deletes are local, so each headset takes its grid slots on its own: here the watcher deletes
// the first model and takes the first slot for the second, which the resetter puts on its second
// slot. The test's client moves the second model off its pedestal on both, the resetter resets
// it, and the reset's pose puts it back on the watcher's own slot, above the watcher's pedestal.
TEST_F(SharedPosesTest, AModelResetOnOneHeadsetStandsOnItsOwnPedestalOnTheOther) {
    test_support::PlatformSim& simulator = *platform;
    std::string secondSettings = simulator.SettingsWithOwnData("second");
    ASSERT_FALSE(secondSettings.empty());

    const std::string pumpRow = "Vistrium/SceneOutliner/Canvas_SceneOutliner/Rows/SceneObject_2";
    const std::string reset = SignInSteps("acme.test") +
                              "wait-count Avatar 3 30\n"
                              "wait-object Engine 40\n"
                              "echo engine\n"
                              "wait-object Pump 40\n"
                              "echo pump\n"
                              "wait-near Pump 1.5 1.2 2 0.01 30\n"
                              // The watcher has the move too: reset.
                              "wait-object Go 40\n"
                              "click " +
                              pumpRow +
                              "/Reset\n"
                              "wait-count Avatar 2 90\n"
                              "echo reset\n"
                              "dump\n"
                              "quit\n";
    const std::string watch = SignInSteps("acme.test") +
                              "wait-count Avatar 3 30\n"
                              "wait-object Engine 40\n"
                              "click Vistrium/SceneOutliner/Canvas_SceneOutliner/Rows/"
                              "SceneObject_1/Delete\n"
                              "wait-gone Engine 10\n"
                              "echo deleted\n"
                              "wait-object Pump 40\n"
                              "echo pump\n"
                              "wait-near Pump 1.5 1.2 2 0.01 30\n"
                              "echo moved\n"
                              "wait-near Pump 0 0.85 0.75 0.001 40\n"
                              "frames 2\n"
                              "echo back\n"
                              "dump\n"
                              "quit\n";
    test_support::HeadsetProcess resetter(simulator.settingsPath(), folder, "resetter", reset);
    test_support::HeadsetProcess watcher(secondSettings, folder, "watcher", watch);

    Headset client(ClientSettings(), NatsConnections());
    const RoomModels models = AddRoomModels(client.world);
    SpawnRecordWriter& spawn = models.spawn;
    PoseWatcher& poses = models.poses;
    client.client->Connect("acme.test");

    auto printed = [](const test_support::HeadsetProcess& headset, const std::string& line) {
        return headset.Output().find(line + "\n") != std::string::npos;
    };
    test_support::DeviceCodeApprover approve{simulator, {"ada", "ben"}};
    enum class Step { Meet, Delete, Load, Move, Go, Done } step = Step::Meet;
    auto drive = [&] {
        approve();
        client.Step();
        switch (step) {
            case Step::Meet:
                if (client.client->Clients().size() == 3 && spawn.Model() && poses.Model()) {
                    spawn.Model()->vistriumJson.Set(Record("vistrium-cube-050", "Engine", ""));
                    step = Step::Delete;
                }
                break;
            case Step::Delete:
                if (printed(resetter, "engine") && printed(watcher, "deleted")) {
                    spawn.Model()->vistriumJson.Set(Record("vistrium-cube-030", "Pump", ""));
                    step = Step::Load;
                }
                break;
            case Step::Load:
                if (printed(resetter, "pump") && printed(watcher, "pump")) {
                    // A held model's pose, in the order the tracker writes one.
                    TQXRVistriumObjectTrackerModel& pose = *poses.Model();
                    pose.nameInScene.Set("Pump");
                    pose.actingClient.Set(client.client->ClientID());
                    pose.position.Set({1.5f, 1.2f, 2.0f});
                    pose.rotation.Set({1.0f, 0.0f, 0.0f, 0.0f});
                    pose.knobRotation.Set(0.5f);
                    pose.scale.Set(glm::vec3(1.0f));
                    pose.showPedestal.Set(false);
                    pose.timestamp.Set(2);
                    step = Step::Move;
                }
                break;
            case Step::Move:
                if (printed(watcher, "moved")) {
                    spawn.Model()->vistriumJson.Set(Record("vistrium-cube-030", "Go", ""));
                    step = Step::Go;
                }
                break;
            case Step::Go:
            case Step::Done:
                break;
        }
    };
    ASSERT_EQ(watcher.Wait(drive, std::chrono::seconds(150)), 0) << watcher.Log();
    ASSERT_EQ(resetter.Wait(drive, std::chrono::seconds(60)), 0) << resetter.Log();

    // The reset's pose came from the resetter's second slot.
    ASSERT_TRUE(poses.Model());
    EXPECT_EQ(poses.Model()->nameInScene.Get(), "Pump");
    EXPECT_TRUE(poses.Model()->showPedestal.Get());
    glm::vec3 published = poses.Model()->position.Get();
    EXPECT_NEAR(published.x, -0.6f, 1e-4f);

    // On each headset the model stands on its own slot, above its own shown pedestal.
    const std::map<std::string, float> slotX = {{"resetter", -0.6f}, {"watcher", 0.0f}};
    for (const auto* headset : {&resetter, &watcher}) {
        SCOPED_TRACE(headset->logPath);
        const std::string name = headset == &resetter ? "resetter" : "watcher";
        std::map<std::string, nlohmann::json> dumps = test_support::DumpsByLabel(headset->Output());
        const nlohmann::json& dump = dumps[headset == &resetter ? "reset" : "back"];
        const nlohmann::json* pump = Root(dump, "Pump");
        ASSERT_NE(pump, nullptr);
        glm::vec3 position = VectorOf(pump->at("position"));
        EXPECT_NEAR(position.x, slotX.at(name), 1e-4f);
        const nlohmann::json* model = ComponentOf(*pump, "VistriumObject");
        ASSERT_NE(model, nullptr);
        EXPECT_FALSE(model->at("pedestalIsHidden").get<bool>());
        int underIt = 0;
        for (const nlohmann::json& object : dump["objects"]) {
            if (object["name"] != "Vistrium_Pedestal" || !object["active"].get<bool>()) continue;
            glm::vec3 pedestal = VectorOf(object["position"]);
            underIt += std::abs(pedestal.x - position.x) < 1e-4f &&
                       std::abs(pedestal.z - position.z) < 1e-4f;
        }
        EXPECT_EQ(underIt, 1) << pump->dump();
    }
}

}  // namespace
