// The ZidoVozo mode across three headsets of one environment, through a real nats-server and
// the local platform: two hold the permission (their deployment's settings grant it), one does
// not. The switch flips only the ZidoVozo bit of the camera's and casts' masks, a model opened in
// the mode is drawn only in the mode, a user's visor follows their mode on the other permitted
// headset and never on the one without the permission, which also sees neither the switch, the
// KZN button nor the model; the KZN button takes the user to the KZN destination.

#include "tests/engine/realtime/NatsServerProcess.h"
#include "tests/support/DeviceCodeApprover.h"
#include "tests/support/HeadsetProcess.h"
#include "tests/support/ModelSteps.h"
#include "tests/support/PlatformSim.h"
#include "tests/support/RoomPlatformTest.h"
#include "tests/support/SignInSteps.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using ZidoVozoTest = test_support::RoomPlatformTest;

constexpr const char* MODEL = "Generator Inspection 02 v1.0";
constexpr const char* SWITCH = "VistriumMenu/Canvas_ZidoVozo/ZidoVozoToggle";
constexpr const char* KZN_BUTTON = "VistriumMenu/Canvas_ZidoVozo/KZNButton";
// Until the models being revealed stand at their size.
// Until the KZN button's transport has landed and the view has faded in again.
const std::string TRANSPORTED =
    std::string("wait-state ") + KZN_BUTTON + " ORVELTransportPlayer.transportPlayer false 10\n" +
    "wait-state PlayerRig/XRRig/CameraOffset/MainCamera/Vignette ORVELVignette.fadedIn true 10\n";
constexpr unsigned ZIDO_VOZO_BIT = 1u << 8;

// Signed in, then waiting until three avatars are in the room.
std::string SignIn() {
    return test_support::SignInSteps("acme.test") + "wait-count Avatar 3 60\n";
}

nlohmann::json ReadDump(const std::filesystem::path& file) {
    return nlohmann::json::parse(test_support::ReadFile(file.string()));
}

// Every object of a dump with its path, depth first.
void Visit(const nlohmann::json& objects, const std::string& parent,
           const std::function<void(const nlohmann::json&, const std::string&)>& visit) {
    for (const auto& object : objects) {
        std::string path = parent.empty() ? object["name"].get<std::string>()
                                          : parent + "/" + object["name"].get<std::string>();
        visit(object, path);
        if (object.contains("children")) Visit(object["children"], path, visit);
    }
}

// The components of one type across the dump, with their object's path and object.
struct Found {
    std::string path;
    nlohmann::json object;
    nlohmann::json component;
};
std::vector<Found> Components(const nlohmann::json& dump, const std::string& type) {
    std::vector<Found> found;
    Visit(dump["objects"], "", [&](const nlohmann::json& object, const std::string& path) {
        for (const auto& component : object.value("components", nlohmann::json::array())) {
            if (component["type"] == type) found.push_back({path, object, component});
        }
    });
    return found;
}

const nlohmann::json* ObjectAt(const nlohmann::json& dump, const std::string& wanted) {
    const nlohmann::json* result = nullptr;
    Visit(dump["objects"], "", [&](const nlohmann::json& object, const std::string& path) {
        if (!result && path == wanted) result = &object;
    });
    return result;
}

// The masks the switch may touch, and the teleport rays' that it must not.
struct Masks {
    unsigned camera = 0;
    std::vector<unsigned> casts;
    std::vector<unsigned> teleport;
    bool operator==(const Masks&) const = default;
};
Masks MasksOf(const nlohmann::json& dump) {
    Masks masks;
    for (const Found& camera : Components(dump, "Camera")) {
        masks.camera = camera.component["cullingMask"].get<unsigned>();
    }
    for (const Found& cast : Components(dump, "NearFarInteractor")) {
        masks.casts.push_back(cast.component["nearCastMask"].get<unsigned>());
        masks.casts.push_back(cast.component["farCastMask"].get<unsigned>());
    }
    for (const Found& ray : Components(dump, "XRRayInteractor")) {
        masks.teleport.push_back(ray.component["raycastMask"].get<unsigned>());
    }
    return masks;
}

// The model's renderers that the camera draws, and all of them with the layer each is on.
struct ModelView {
    std::vector<std::string> renderers;
    std::set<int> layers;
    std::size_t drawn = 0;
};
ModelView ViewOfModel(const nlohmann::json& dump) {
    ModelView view;
    std::set<std::string> drawn;
    for (const Found& camera : Components(dump, "Camera")) {
        for (const auto& path : camera.component["drawn"]) drawn.insert(path.get<std::string>());
    }
    for (const Found& renderer : Components(dump, "MeshRenderer")) {
        if (!renderer.path.starts_with(std::string(MODEL) + "/")) continue;
        view.renderers.push_back(renderer.path);
        view.layers.insert(renderer.object.value("layer", 0));
        view.drawn += drawn.count(renderer.path);
    }
    return view;
}

// The descendant of a dumped object by child names; avatars share their names, so paths from the
// dump's roots do not tell them apart.
const nlohmann::json* ChildAt(const nlohmann::json& object, const std::vector<std::string>& names) {
    const nlohmann::json* at = &object;
    for (const std::string& name : names) {
        const nlohmann::json* next = nullptr;
        if (!at->contains("children")) return nullptr;
        for (const auto& child : (*at)["children"]) {
            if (child["name"] == name) next = &child;
        }
        if (!next) return nullptr;
        at = next;
    }
    return at;
}

// The visors of the avatar copies: how many show, and how many of other users' copies say
// (through their model) that they are worn.
struct Visors {
    int shown = 0;
    int remoteWorn = 0;
    int own = 0;
};
Visors VisorsOf(const nlohmann::json& dump) {
    Visors visors;
    for (const Found& visor : Components(dump, "TQXRVisor")) {
        const nlohmann::json* mesh = ChildAt(visor.object, {"Head", "Visor"});
        if (mesh && (*mesh)["active"].get<bool>()) ++visors.shown;
        bool owned = visor.component.value("ownedLocally", false);
        visors.own += owned;
        if (!owned && visor.component.value("showVisor", false)) ++visors.remoteWorn;
    }
    return visors;
}

bool Active(const nlohmann::json& dump, const std::string& path) {
    const nlohmann::json* object = ObjectAt(dump, path);
    return object && (*object)["activeInHierarchy"].get<bool>();
}

TEST_F(ZidoVozoTest, TheModeShowsItsLayerAndVisorsOnlyWithThePermissionAndKZNTransports) {
    test_support::PlatformSim& simulator = *platform;
    auto settings = [&](const std::string& name, bool permitted) {
        return simulator.SettingsWith(
            name, {{"dataFolder", (folder / (name + "-data")).string()},
                   {"assets", {{"ZidoVozo Permission", {{"hasPermission", permitted}}}}}});
    };
    std::string permitted = settings("permitted", true);
    std::string alsoPermitted = settings("also-permitted", true);
    std::string withheld = settings("withheld", false);
    ASSERT_FALSE(permitted.empty() || alsoPermitted.empty() || withheld.empty());
    auto dumpTo = [&](const char* name) { return "dump " + (folder / name).string() + "\n"; };

    // The first switches the mode on, opens a model in it, waits for the second's visor, switches
    // the mode off and takes the KZN button; it leaves last.
    const std::string first =
        SignIn() + "expect-active " + SWITCH + " yes\n" + "expect-active " + KZN_BUTTON + " yes\n" +
        dumpTo("a-off.json") + "click " + SWITCH + "\nframes 2\n" + dumpTo("a-on.json") +
        "click VistriumMenu/Canvas_VistriumMenu/HubButton\n"
        "wait-object HubScroll/Viewport/Content/Card_2 30\n"
        "wait-gone Browser/LoadingOverlay 30\n"
        "click Card_2\n"
        "wait-interactable DetailsLaunchVistrium/LaunchVistriumButton 30\n"
        "click DetailsLaunchVistrium/LaunchVistriumButton\n"
        "wait-object \"" +
        MODEL + "\" 60\n" + test_support::MODELS_REVEALED + dumpTo("a-model.json") +
        "wait-count Avatar/Head/Visor 1 60\n"
        "click " +
        SWITCH + "\nframes 2\n" + dumpTo("a-back.json") + "click " + KZN_BUTTON + "\n" +
        TRANSPORTED + dumpTo("a-kzn.json") + "wait-count Avatar 1 90\nquit\n";
    // The second sees the first's visor, then the model, switches the mode on and waits until
    // the first's visor comes off.
    const std::string second = SignIn() + "wait-count Avatar/Head/Visor 1 60\nwait-object \"" +
                               MODEL + "\" 90\n" + test_support::MODELS_REVEALED +
                               dumpTo("b-model.json") + "click " + SWITCH + "\nframes 2\n" +
                               dumpTo("b-on.json") + "wait-gone Avatar/Head/Visor 60\n" +
                               dumpTo("b-back.json") + "quit\n";
    // The third has no permission: it skips the model's spawn record, which comes after the
    // first's visor in the room's order, so both are in once it tells of the skip. It stays until
    // the second has left: a newcomer's hello is answered a beat later, so a third that left at
    // once could be gone before the second ever heard of it.
    const std::string third = SignIn() + "expect-active " + SWITCH + " no\n" + "expect-active " +
                              KZN_BUTTON + " no\n" + "wait-log \"No permissions\" 90\n" +
                              dumpTo("c.json") + "wait-count Avatar 2 120\nquit\n";

    test_support::HeadsetProcess a(permitted, folder, "a", first);
    test_support::HeadsetProcess b(alsoPermitted, folder, "b", second);
    test_support::HeadsetProcess c(withheld, folder, "c", third);
    test_support::DeviceCodeApprover approve{simulator, {"ada", "ben", "cara"}};
    int cCode = c.Wait(std::ref(approve), std::chrono::seconds(180));
    int bCode = b.Wait(std::ref(approve), std::chrono::seconds(180));
    int aCode = a.Wait(std::ref(approve), std::chrono::seconds(120));
    EXPECT_EQ(cCode, 0) << c.Output() << c.Log();
    EXPECT_EQ(bCode, 0) << b.Output() << b.Log();
    EXPECT_EQ(aCode, 0) << a.Output() << a.Log();
    ASSERT_TRUE(aCode == 0 && bCode == 0 && cCode == 0);

    // Only the ZidoVozo bit of the camera and of every cast changes, and switching back restores
    // every mask; the teleport rays keep theirs.
    const Masks off = MasksOf(ReadDump(folder / "a-off.json"));
    const nlohmann::json on = ReadDump(folder / "a-on.json");
    ASSERT_EQ(off.casts.size(), 4u) << "two hands, a near and a far cast each";
    EXPECT_EQ(off.camera & ZIDO_VOZO_BIT, 0u);
    Masks expected = off;
    expected.camera |= ZIDO_VOZO_BIT;
    for (unsigned& cast : expected.casts) cast |= ZIDO_VOZO_BIT;
    EXPECT_EQ(MasksOf(on), expected);
    EXPECT_TRUE(Active(on, "PlayerRig/XRRig/CameraOffset/MainCamera/ClassificationOverlay"));
    EXPECT_EQ(MasksOf(ReadDump(folder / "a-back.json")), off);

    // Opened in the mode: on the ZidoVozo layer, drawn only while a headset is in the mode.
    struct Shown {
        const char* dump;
        bool drawn;
    };
    for (const Shown& entry : {Shown{"a-model.json", true}, Shown{"a-back.json", false},
                               Shown{"b-model.json", false}, Shown{"b-on.json", true}}) {
        SCOPED_TRACE(entry.dump);
        ModelView view = ViewOfModel(ReadDump(folder / entry.dump));
        ASSERT_FALSE(view.renderers.empty());
        EXPECT_EQ(view.layers, std::set<int>{8});
        EXPECT_EQ(view.drawn, entry.drawn ? view.renderers.size() : 0u);
    }

    // The first's visor on the second: shown while the first was in the mode, off after it; the
    // first saw the second's only, never its own.
    EXPECT_EQ(VisorsOf(ReadDump(folder / "b-model.json")).shown, 1);
    EXPECT_EQ(VisorsOf(ReadDump(folder / "b-back.json")).shown, 0);
    Visors firstSees = VisorsOf(ReadDump(folder / "a-back.json"));
    EXPECT_EQ(firstSees.own, 1);
    EXPECT_EQ(firstSees.shown, 1) << "the second's, in the mode";

    // Without the permission: told the first wears its visor, shows none; no switch, no KZN
    // button, no model.
    const nlohmann::json withheldView = ReadDump(folder / "c.json");
    Visors thirdSees = VisorsOf(withheldView);
    EXPECT_EQ(thirdSees.remoteWorn, 1);
    EXPECT_EQ(thirdSees.shown, 0);
    EXPECT_FALSE(Active(withheldView, SWITCH));
    EXPECT_FALSE(Active(withheldView, KZN_BUTTON));
    EXPECT_EQ(ObjectAt(withheldView, MODEL), nullptr);

    // The KZN button: the head stands on the KZN destination.
    const nlohmann::json transported = ReadDump(folder / "a-kzn.json");
    const nlohmann::json* head = ObjectAt(transported, "PlayerRig/XRRig/CameraOffset/MainCamera");
    const nlohmann::json* kzn = ObjectAt(transported, "KZN");
    ASSERT_TRUE(head && kzn);
    EXPECT_NEAR((*head)["position"][0].get<double>(), (*kzn)["position"][0].get<double>(), 1e-3);
    EXPECT_NEAR((*head)["position"][2].get<double>(), (*kzn)["position"][2].get<double>(), 1e-3);
}

// A person in the headset: the right ray presses the switch and then the KZN button.
TEST_F(ZidoVozoTest, TheRightRayPressesTheSwitchAndTheKZNButton) {
    test_support::PlatformSim& simulator = *platform;
    std::string permitted = simulator.SettingsWith(
        "permitted", {{"assets", {{"ZidoVozo Permission", {{"hasPermission", true}}}}}});
    ASSERT_FALSE(permitted.empty());
    auto press = [](const std::string& path) {
        return "xr-aim right " + path +
               "\nframes 2\nxr-press right trigger\nframes 2\nxr-release right trigger\n"
               "frames 2\n";
    };
    std::string scenario = SignIn();
    // Alone in the room this time.
    scenario.replace(scenario.find("wait-count Avatar 3 60"), 22, "wait-count Avatar 1 10");
    scenario += press(SWITCH) + "dump " + (folder / "on.json").string() + "\n" + press(KZN_BUTTON) +
                TRANSPORTED + "dump " + (folder / "kzn.json").string() + "\nquit\n";

    test_support::HeadsetProcess headset(permitted, folder, "ray", scenario);
    test_support::DeviceCodeApprover approve{simulator, {"ada"}};
    ASSERT_EQ(headset.Wait(std::ref(approve)), 0) << headset.Output() << headset.Log();

    const nlohmann::json on = ReadDump(folder / "on.json");
    std::vector<Found> switches = Components(on, "Toggle");
    auto control = std::find_if(switches.begin(), switches.end(),
                                [](const Found& found) { return found.path == SWITCH; });
    ASSERT_NE(control, switches.end());
    EXPECT_TRUE(control->component["isOn"].get<bool>());
    EXPECT_NE(MasksOf(on).camera & ZIDO_VOZO_BIT, 0u);
    EXPECT_TRUE(Active(on, "PlayerRig/XRRig/CameraOffset/MainCamera/ClassificationOverlay"));

    const nlohmann::json transported = ReadDump(folder / "kzn.json");
    const nlohmann::json* head = ObjectAt(transported, "PlayerRig/XRRig/CameraOffset/MainCamera");
    const nlohmann::json* kzn = ObjectAt(transported, "KZN");
    ASSERT_TRUE(head && kzn);
    EXPECT_NEAR((*head)["position"][0].get<double>(), (*kzn)["position"][0].get<double>(), 1e-3);
    EXPECT_NEAR((*head)["position"][2].get<double>(), (*kzn)["position"][2].get<double>(), 1e-3);
}

}  // namespace
