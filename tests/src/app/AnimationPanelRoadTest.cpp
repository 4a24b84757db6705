// A headset process opens the local platform's animated model from the hub, opens the animation
// panel under its outliner row and plays its clips: once, in a loop and cycled, read back from
// scene dumps and the log. Real parts on loopback: the local platform over https and a nats-server.

#include "tests/engine/realtime/NatsServerProcess.h"
#include "tests/support/DeviceCodeApprover.h"
#include "tests/support/HeadsetProcess.h"
#include "tests/support/PlatformSim.h"
#include "tests/support/RoomPlatformTest.h"
#include "tests/support/SignInSteps.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using AnimationPanelRoadTest = test_support::RoomPlatformTest;

constexpr const char* MODEL = "Boiler Assembly 07 v1.0.0";
// The panel of the model's outliner row.
constexpr const char* PANEL = "UI_VistriumAnimations/AnimationGroup";

// The model's clips in file order, as its preview file holds them: Spin 1 s, Lift 0.8 s and
// Grow 1.2 s (the base's scale from 0.8).
std::string Scenario(const std::filesystem::path& folder) {
    auto dump = [&](const char* name) { return "dump " + (folder / name).string() + "\n"; };
    const std::string panel = PANEL;
    return test_support::TypedSignInSteps("acme.test") +
           std::string(
               "click VistriumMenu/Canvas_VistriumMenu/HubButton\n"
               "wait-object HubScroll/Viewport/Content/Card_6 30\n"
               "wait-gone Browser/LoadingOverlay 30\n"
               "expect-text Card_6/CardTitle \"Boiler Assembly 07\"\n"
               "click Card_6\n"
               "wait-text \"Launch in Vistrium\" 30\n"
               "wait-interactable DetailsLaunchVistrium/LaunchVistriumButton 30\n"
               "click DetailsLaunchVistrium/LaunchVistriumButton\n"
               "wait-object \"") +
           MODEL + "\" 60\n" +
           // The panel opens under the model's outliner row.
           "click SceneOutliner/Canvas_SceneOutliner/Rows/SceneObject_1/Expand\n" + "wait-object " +
           panel + " 10\n" +
           "wait-state UI_VistriumAnimations UI_VistriumAnimations.configured true 10\n" +
           dump("loaded.json") +
           // Once: Grow plays, then its toggle turns off and the base shows the first frame.
           "toggle " + panel + "/Tracks/Clip_3 on\n" + "frames 2\n" + dump("once-playing.json") +
           "wait-state " + panel + "/Tracks/Clip_3 Toggle.isOn false 10\n" +
           dump("once-done.json") +
           // Loop: Lift goes on past three of its lengths (of game time) until loop is switched
           // off.
           "click " + panel + "/Loop/LoopOff\n" + "toggle " + panel + "/Tracks/Clip_2 on\n" +
           "seconds 2.5\n" + dump("loop-playing.json") + "click " + panel + "/Loop/LoopOn\n" +
           dump("loop-stopped.json") +
           // Cycled with loop off: every clip in turn, then the switch returns to off.
           "click " + panel + "/Cycle/CycleOff\n" + "frames 2\n" + dump("cycle-started.json") +
           "wait-object " + panel + "/Cycle/CycleOff 20\n" + dump("cycle-done.json") +
           // The row's reset switches loop off and stops a looping clip at its first frame.
           "click " + panel + "/Loop/LoopOff\n" + "toggle " + panel + "/Tracks/Clip_3 on\n" +
           "frames 5\n" + "click SceneObject_1/Reset\n" + dump("reset.json") + "quit\n";
}

// A dump leaves out an empty list: a leaf has no "children", a bare object no "components".
const nlohmann::json& ListOf(const nlohmann::json& object, const char* key) {
    static const nlohmann::json none = nlohmann::json::array();
    auto found = object.find(key);
    return found == object.end() ? none : *found;
}

const nlohmann::json& Children(const nlohmann::json& object) {
    return ListOf(object, "children");
}

const nlohmann::json* Child(const nlohmann::json& list, const std::string& name) {
    for (const auto& object : list) {
        if (object.at("name") == name) return &object;
    }
    return nullptr;
}

// The first dumped object of that name, depth first.
const nlohmann::json* Named(const nlohmann::json& list, const std::string& name) {
    for (const auto& object : list) {
        if (object.at("name") == name) return &object;
        if (const nlohmann::json* found = Named(Children(object), name)) return found;
    }
    return nullptr;
}

// The dumped object at a path of names from the scene's roots.
const nlohmann::json* At(const nlohmann::json& dump, std::initializer_list<std::string> path) {
    const nlohmann::json* object = nullptr;
    const nlohmann::json* list = &dump.at("objects");
    for (const std::string& name : path) {
        object = Child(*list, name);
        if (object == nullptr) return nullptr;
        list = &Children(*object);
    }
    return object;
}

const nlohmann::json& State(const nlohmann::json* object, const std::string& type) {
    static const nlohmann::json none = nlohmann::json::object();
    if (object == nullptr) return none;
    for (const auto& component : ListOf(*object, "components")) {
        if (component.at("type") == type) return component;
    }
    return none;
}

struct Dumped {
    nlohmann::json dump;

    const nlohmann::json& Animation() const {
        return State(At(dump, {MODEL, "Machine"}), "Animation");
    }
    std::vector<std::string> Playing() const {
        return Animation().value("playing", std::vector<std::string>{});
    }
    const nlohmann::json* PanelObject() const {
        return Named(dump.at("objects"), "UI_VistriumAnimations");
    }
    const nlohmann::json& Panel() const { return State(PanelObject(), "UI_VistriumAnimations"); }
    const nlohmann::json* Track(int number) const {
        const nlohmann::json* panel = PanelObject();
        if (panel == nullptr) return nullptr;
        const nlohmann::json* group = Child(Children(*panel), "AnimationGroup");
        const nlohmann::json* tracks = group ? Child(Children(*group), "Tracks") : nullptr;
        return tracks ? Child(Children(*tracks), "Clip_" + std::to_string(number)) : nullptr;
    }
    const nlohmann::json& Toggle(int number) const { return State(Track(number), "Toggle"); }
    float BaseScale() const {
        const nlohmann::json* base = At(dump, {MODEL, "Machine", "Machine", "Base"});
        if (base == nullptr || !base->contains("localScale")) return 1.0f;
        return base->at("localScale").at(0).get<float>();
    }
};

using Names = std::vector<std::string>;

TEST_F(AnimationPanelRoadTest, TheAnimatedModelFromTheHubPlaysItsClipsOnceInALoopAndCycled) {
    test_support::PlatformSim& simulator = *platform;

    test_support::HeadsetProcess headset(simulator.settingsPath(), folder, "animations",
                                         Scenario(folder));
    int exitCode = headset.Wait(test_support::DeviceCodeApprover::EveryCodeFor(simulator, "ada"),
                                std::chrono::seconds(180));
    ASSERT_EQ(exitCode, 0) << headset.Output() << headset.Log();

    auto read = [&](const char* name) {
        return Dumped{nlohmann::json::parse(test_support::ReadFile((folder / name).string()))};
    };
    Dumped loaded = read("loaded.json");
    EXPECT_EQ(loaded.Animation().value("clips", Names{}), (Names{"Spin", "Lift", "Grow"}));
    EXPECT_EQ(loaded.Playing(), Names{}) << "the model does not play on its own";
    EXPECT_EQ(loaded.Panel().value("configured", false), true);
    for (int number = 1; number <= 3; ++number) {
        const nlohmann::json* track = loaded.Track(number);
        ASSERT_NE(track, nullptr) << number;
        const nlohmann::json* label = Child(Children(*track), "Label");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(State(label, "Text").value("text", ""),
                  (Names{"Spin", "Lift", "Grow"})[number - 1]);
    }

    Dumped oncePlaying = read("once-playing.json");
    EXPECT_EQ(oncePlaying.Playing(), Names{"Grow"});
    EXPECT_EQ(oncePlaying.Toggle(3).value("isOn", false), true);
    Dumped onceDone = read("once-done.json");
    EXPECT_EQ(onceDone.Playing(), Names{});
    EXPECT_EQ(onceDone.Toggle(3).value("isOn", true), false);
    EXPECT_NEAR(onceDone.BaseScale(), 0.8f, 1e-3) << "back on the clip's first frame";

    Dumped loopPlaying = read("loop-playing.json");
    EXPECT_EQ(loopPlaying.Panel().value("loop", false), true);
    EXPECT_EQ(loopPlaying.Playing(), Names{"Lift"}) << "still playing after three of its lengths";
    EXPECT_EQ(loopPlaying.Toggle(2).value("isOn", false), true);
    Dumped loopStopped = read("loop-stopped.json");
    EXPECT_EQ(loopStopped.Panel().value("loop", true), false);
    EXPECT_EQ(loopStopped.Playing(), Names{});
    EXPECT_EQ(loopStopped.Toggle(2).value("isOn", true), false);

    Dumped cycleStarted = read("cycle-started.json");
    EXPECT_EQ(cycleStarted.Panel().value("cycling", false), true);
    EXPECT_EQ(cycleStarted.Playing(), Names{"Spin"});
    for (int number = 1; number <= 3; ++number) {
        EXPECT_EQ(cycleStarted.Toggle(number).value("interactable", true), false) << number;
    }
    Dumped cycleDone = read("cycle-done.json");
    EXPECT_EQ(cycleDone.Panel().value("cycling", true), false);
    EXPECT_EQ(cycleDone.Playing(), Names{});
    for (int number = 1; number <= 3; ++number) {
        EXPECT_EQ(cycleDone.Toggle(number).value("interactable", false), true) << number;
        EXPECT_EQ(cycleDone.Toggle(number).value("isOn", true), false) << number;
    }

    Dumped reset = read("reset.json");
    EXPECT_EQ(reset.Panel().value("loop", true), false);
    EXPECT_EQ(reset.Playing(), Names{});
    EXPECT_EQ(reset.Toggle(3).value("isOn", true), false);
    EXPECT_NEAR(reset.BaseScale(), 0.8f, 1e-3);

    // The cycle played every clip once, in list order, after the loop's play.
    const std::string log = headset.Log();
    std::size_t cycleStart = log.rfind("The animation panel plays \"Lift\" in a loop");
    ASSERT_NE(cycleStart, std::string::npos) << log;
    std::size_t at = cycleStart;
    for (const char* clip : {"Spin", "Lift", "Grow"}) {
        at = log.find(std::string("The animation panel plays \"") + clip + "\" once", at);
        ASSERT_NE(at, std::string::npos) << clip << "\n" << log;
    }
    std::size_t next = log.find("The animation panel plays", at + 1);
    ASSERT_NE(next, std::string::npos);
    EXPECT_EQ(log.substr(next, log.find('\n', next) - next),
              "The animation panel plays \"Grow\" in a loop")
        << "one pass, then the loop before the reset";
}

}  // namespace
