// The scene outliner on a real headset process, signed in against the local platform over https
// with a real nats-server, and driven only by scenario commands: a model opened from the hub gets
// its row; the row's controls, pressed with the right controller's ray or clicked, hide the model
// and pop it back in, show it at full size (placing it on the floor) and back on its pedestal,
// reset it (the room hears its pose, through the test's own client) and delete it, freeing its grid
// slot for the next model.

#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/NatsServerProcess.h"
#include "tests/support/DeviceCodeApprover.h"
#include "tests/support/HeadsetProcess.h"
#include "tests/support/ModelSteps.h"
#include "tests/support/PlatformSim.h"
#include "tests/support/RoomPlatformTest.h"
#include "tests/support/SceneDump.h"
#include "tests/support/SignInSteps.h"

#include "src/modelspace/realtime/TQXRVistriumObjectTrackerModel.h"
#include "src/modelspace/vistrium/TQXRVistriumManager.h"
#include "src/modelspace/vistrium/TQXRVistriumObjectTracker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

namespace {

using SceneOutlinerRowsTest = test_support::RoomPlatformTest;

using nlohmann::json;
using test_support::ComponentOf;
using test_support::DumpsByLabel;
using test_support::ObjectAt;

constexpr const char* MODEL = "Generator Inspection 02 v1.0";
constexpr const char* ROW = "Vistrium/SceneOutliner/Canvas_SceneOutliner/Rows/SceneObject_1";

// Signed in, with the right controller's ray up.
std::string SignIn(const std::string& domain) {
    return test_support::SignInSteps(domain) +
           "wait-object PlayerRig/XRRig/RightController/NearFarInteractor 10\n";
}

bool Active(const json& dump, const std::string& path) {
    const json* object = ObjectAt(dump, path);
    return object && (*object)["active"].get<bool>();
}

glm::vec3 Vector(const json& value) {
    return {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
}

// The dump leaves out a scale of one.
glm::vec3 Scale(const json* object) {
    if (!object || !object->contains("localScale")) return glm::vec3(1.0f);
    return Vector((*object)["localScale"]);
}

void ExpectNear(glm::vec3 actual, glm::vec3 expected) {
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(actual[axis], expected[axis], 1e-4f) << axis;
}

// Presses the control at `path` with the right controller's ray and trigger.
std::string Press(const std::string& path) {
    return "xr-aim right " + path +
           "\nframes 2\nxr-press right trigger\nframes 2\nxr-release right trigger\nframes 3\n";
}

std::string Dump(const std::string& label) {
    return "echo " + label + "\ndump\n";
}

// Until the row's pop-in has ended.
std::string PoppedIn(const std::string& row) {
    return "wait-state " + row + " UI_SceneObject.poppingIn false 10\n";
}

std::string OpenModel() {
    return "click VistriumMenu/Canvas_VistriumMenu/HubButton\n"
           "wait-interactable DetailsLaunchVistrium/LaunchVistriumButton 30\n"
           "click DetailsLaunchVistrium/LaunchVistriumButton\n"
           "wait-object \"" +
           std::string(MODEL) + "\" 60\n" + test_support::MODELS_REVEALED;
}

TEST_F(SceneOutlinerRowsTest, AModelsRowHidesShowsSizesResetsAndDeletesIt) {
    test_support::PlatformSim& simulator = *platform;

    const std::string row = ROW;
    const std::string steps =
        SignIn("acme.test") +
        // The test's client is in the room before anything is published.
        "wait-count Avatar 2 30\n"
        "click VistriumMenu/Canvas_VistriumMenu/HubButton\n"
        "wait-object HubScroll/Viewport/Content/Card_2 30\n"
        "wait-gone Browser/LoadingOverlay 30\n"
        "click Card_2\n"
        "wait-interactable DetailsLaunchVistrium/LaunchVistriumButton 30\n"
        "click DetailsLaunchVistrium/LaunchVistriumButton\n"
        "wait-object \"" +
        MODEL + "\" 60\nwait-object " + row + " 10\n" + test_support::MODELS_REVEALED +
        Dump("loaded") + Press(row + "/Visibility") + Dump("hidden") +
        // The pop-in, traced frame by frame from the click until it has ended.
        "click " + row + "/Visibility\n" + Dump("clicked") + "trace \"" + MODEL + "\"\n" +
        PoppedIn(row) + "trace-end\n" + Dump("shown") + Press(row + "/FullScale/Off") +
        Dump("fullSize") + "click " + row + "/FullScale/On\n" + Dump("switchedBack") +
        PoppedIn(row) + Dump("onPedestal") + "click " + row + "/FullScale/Off\nframes 2\nclick " +
        row + "/Reset\n" + PoppedIn(row) + Dump("reset") + "click " + row + "/Delete\nframes 2\n" +
        Dump("deleted") + OpenModel() + Dump("reopened") + "quit\n";

    // The test's own client hears the room's pose of the model moved last.
    engine::realtime::testing::Headset listener(ClientSettings(), NatsConnections());
    engine::World& world = listener.world;
    auto& manager = world.CreateObject("TQXRVistriumManager").AddComponent<TQXRVistriumManager>();
    TQXRVistriumManager::SetInstance(&manager);
    engine::SceneObject& trackerObject = world.CreateObject("TQXRVistriumObjectTracker");
    trackerObject.AddComponent<engine::realtime::RealtimeView>().viewID =
        "TQXRVistriumObjectTracker";
    auto& tracker = trackerObject.AddComponent<TQXRVistriumObjectTracker>();
    listener.client->Connect("acme.test");

    test_support::HeadsetProcess headset(simulator.settingsPath(), folder.string(), "outliner",
                                         steps);
    test_support::DeviceCodeApprover approve(simulator, {"ada"});
    int poses = 0;
    std::int64_t lastStamp = 0;
    int code = headset.Wait(
        [&] {
            approve();
            listener.Step();
            if (tracker.Model() && tracker.Model()->timestamp.Get() != lastStamp) {
                lastStamp = tracker.Model()->timestamp.Get();
                ++poses;
            }
        },
        std::chrono::seconds(120));
    ASSERT_EQ(code, 0) << headset.Log();
    TQXRVistriumManager::SetInstance(nullptr);
    std::map<std::string, json> dumps = DumpsByLabel(headset.Output());
    for (const char* label : {"loaded", "hidden", "clicked", "shown", "fullSize", "switchedBack",
                              "onPedestal", "reset", "deleted", "reopened"})
        ASSERT_TRUE(dumps.contains(label)) << label;

    // The row: model icon, escaped name, expander, full-size switch, free transform on.
    const json& loaded = dumps["loaded"];
    const json& rowState = ComponentOf(ObjectAt(loaded, row), "UI_SceneObject");
    ASSERT_FALSE(rowState.is_null()) << loaded.dump();
    EXPECT_TRUE(rowState["visible"].get<bool>());
    EXPECT_TRUE(rowState["freeTransform"].get<bool>());
    EXPECT_FALSE(rowState["fullScale"].get<bool>());
    EXPECT_EQ(ComponentOf(ObjectAt(loaded, row + "/Name"), "Text")["text"], MODEL);
    EXPECT_TRUE(Active(loaded, row + "/Expand"));
    EXPECT_TRUE(Active(loaded, row + "/FullScale"));
    EXPECT_TRUE(ComponentOf(ObjectAt(loaded, MODEL), "XRGrabInteractable")["enabled"].get<bool>());
    glm::vec3 slot = Vector((*ObjectAt(loaded, MODEL))["position"]);
    glm::vec3 tabletop = Scale(ObjectAt(loaded, MODEL));
    EXPECT_LT(tabletop.x, 1.0f) << "the model stands scaled down";
    ExpectNear(Vector(rowState["objectStartingPosition"]), slot);

    // Hidden at once; shown again only after the delay, then grown back to its tabletop scale,
    // on the game clock of the frames that ran: hidden in every frame less than 0.6 s after the
    // click, shown from the first frame after, at scale zero, and then at the share of the
    // 0.3 s that has passed since.
    EXPECT_FALSE(Active(dumps["hidden"], MODEL));
    EXPECT_TRUE(Active(dumps["hidden"], "Vistrium_Pedestal"));
    const double clickedAt = dumps["clicked"]["time"].get<double>();
    std::vector<json> frames = test_support::Traces(headset.Output(), MODEL);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front()["time"].get<double>(), clickedAt) << "traced from the click's frame";
    std::optional<double> shownAt;
    for (const json& frame : frames) {
        const double time = frame["time"].get<double>();
        SCOPED_TRACE("at " + std::to_string(time - clickedAt) + " s");
        const json& object = frame["object"];
        if (time < clickedAt + 0.6) {
            EXPECT_FALSE(object["active"].get<bool>());
            continue;
        }
        ASSERT_TRUE(object["active"].get<bool>());
        if (!shownAt) shownAt = time;
        const double share = std::min(1.0, (time - *shownAt) / 0.3);
        ExpectNear(Scale(&object), tabletop * static_cast<float>(share));
    }
    ASSERT_TRUE(shownAt) << "shown by the end of the pop-in";
    EXPECT_GE(frames.back()["time"].get<double>() - *shownAt, 0.3 - 1e-9);
    ExpectNear(Scale(ObjectAt(dumps["shown"], MODEL)), tabletop);

    // Full size: 1:1, pedestal hidden; back: above the pedestal at tabletop scale after the pop-in.
    const json& fullSize = dumps["fullSize"];
    ExpectNear(Scale(ObjectAt(fullSize, MODEL)), glm::vec3(1.0f));
    EXPECT_FALSE(Active(fullSize, "Vistrium_Pedestal"));
    EXPECT_TRUE(
        ComponentOf(ObjectAt(fullSize, MODEL), "VistriumObject")["pedestalIsHidden"].get<bool>());
    EXPECT_TRUE(
        ComponentOf(ObjectAt(fullSize, MODEL), "VistriumObjectPlacement")["isPlacing"].get<bool>());
    EXPECT_NEAR((*ObjectAt(fullSize, MODEL))["position"][2].get<float>(), slot.z + 4.0f, 1e-4f);
    EXPECT_FALSE(
        ComponentOf(ObjectAt(dumps["switchedBack"], MODEL), "VistriumObjectPlacement")["isPlacing"]
            .get<bool>());
    EXPECT_FALSE(Active(dumps["switchedBack"], MODEL));
    EXPECT_TRUE(Active(dumps["switchedBack"], "Vistrium_Pedestal"));
    const json* back = ObjectAt(dumps["onPedestal"], MODEL);
    ExpectNear(Scale(back), tabletop);
    ExpectNear(Vector((*back)["position"]), slot);

    // Reset: on its slot at tabletop scale, knob-controlled, published with its pedestal shown.
    const json& reset = dumps["reset"];
    const json* model = ObjectAt(reset, MODEL);
    ExpectNear(Vector((*model)["position"]), slot);
    ExpectNear(Scale(model), tabletop);
    EXPECT_TRUE(ComponentOf(model, "XRKnob")["enabled"].get<bool>());
    EXPECT_FALSE(ComponentOf(model, "XRGrabInteractable")["enabled"].get<bool>());
    EXPECT_FALSE(ComponentOf(ObjectAt(reset, row), "UI_SceneObject")["freeTransform"].get<bool>());
    EXPECT_TRUE(Active(reset, "Vistrium_Pedestal"));
    EXPECT_FALSE(ComponentOf(model, "VistriumObjectPlacement")["isPlacing"].get<bool>());
    ASSERT_NE(tracker.Model(), nullptr);
    EXPECT_EQ(poses, 1) << "only the reset publishes";
    EXPECT_EQ(*tracker.Model()->nameInScene.Get(), MODEL);
    ExpectNear(tracker.Model()->position.Get(), slot);
    ExpectNear(tracker.Model()->scale.Get(), tabletop);
    EXPECT_TRUE(tracker.Model()->showPedestal.Get());

    // Delete: the model, its pedestal and its row are gone, and the slot is the next model's.
    const json& deleted = dumps["deleted"];
    EXPECT_EQ(ObjectAt(deleted, MODEL), nullptr);
    EXPECT_EQ(ObjectAt(deleted, "Vistrium_Pedestal"), nullptr);
    EXPECT_EQ(ObjectAt(deleted, row), nullptr);
    EXPECT_TRUE(
        ComponentOf(ObjectAt(deleted, "TQXRVistriumManager"), "TQXRVistriumManager")["models"]
            .empty());
    const json& reopened = dumps["reopened"];
    ExpectNear(Vector((*ObjectAt(reopened, MODEL))["position"]), slot);
    EXPECT_NE(ObjectAt(reopened, "Vistrium/SceneOutliner/Canvas_SceneOutliner/Rows/SceneObject_2"),
              nullptr);
}

}  // namespace
