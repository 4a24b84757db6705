// The rig in the shared scene of a real headset process, driven only by scenario commands, signed
// in against the local platform over https with a real nats-server: teleport, walking into a
// wall, the transport, gaze dwell, scrolling the hub's listings with the thumbstick, a card's
// badges' tips under the ray, the menu's passthrough switch and the occlusion zones.

#include "tests/engine/realtime/NatsServerProcess.h"
#include "tests/support/DeviceCodeApprover.h"
#include "tests/support/HeadsetProcess.h"
#include "tests/support/PlatformSim.h"
#include "tests/support/RoomPlatformTest.h"
#include "tests/support/SceneDump.h"
#include "tests/support/SignInSteps.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

using nlohmann::json;
using test_support::ComponentOf;
using test_support::DumpsByLabel;
using test_support::ObjectAt;

// Signed in, with the right controller's interactors up and a few frames for the rig to settle.
std::string SignIn(const std::string& domain) {
    // Each command ends in a newline because Run appends the test's steps directly to this text.
    // The wait comes before the settling frames, since later commands aim and press with this
    // controller.
    return test_support::SignInSteps(domain) +
           "wait-object PlayerRig/XRRig/RightController/NearFarInteractor 10\n"
           "frames 30\n";
}

// A path that is not in the dump counts as inactive. An expected false therefore says little
// alone, and the tests pair it with a dump in which the same path is active.
bool Active(const json& dump, const std::string& path) {
    const json* object = ObjectAt(dump, path);
    return object && (*object)["activeInHierarchy"].get<bool>();
}

// Returns a copy of the position array, so the result does not depend on the dump staying alive.
// Index 0 is x and index 2 is z, the two floor axes the tests compare.
json Head(const json& dump) {
    return ComponentOf(ObjectAt(dump, "PlayerRig/XRRig"), "XROrigin")["headPosition"];
}

// Each test makes one headset run from a complete script and judges the dumps only after the
// process has ended. The platform and the folder come from the base fixture, so the platform's
// request record can still be read after the run.
class RigSceneTest : public test_support::RoomPlatformTest {
protected:
    // Runs a headset through sign-in and `steps`, approving its device code for ada.
    std::map<std::string, json> Run(const std::string& name, const std::string& steps,
                                    std::string* log = nullptr) {
        // The script is fixed when the process is created: sign-in first, then the test's steps,
        // then quit, without which the process would have no command to end on.
        test_support::HeadsetProcess headset(platform->settingsPath(), folder.string(), name,
                                             SignIn("acme.test") + steps + "quit\n");
        // The approver is handed to the wait because sign-in needs its device code approved while
        // the headset is running.
        int code = headset.Wait(test_support::DeviceCodeApprover(*platform, {"ada"}));
        // This does not stop the run from returning its dumps, so a bad exit code is reported with
        // the headset's log and the test's own checks can still show how far the script came.
        EXPECT_EQ(code, 0) << headset.Log();
        if (log) *log = headset.Log();
        return DumpsByLabel(headset.Output());
    }
};

TEST_F(RigSceneTest, TeleportWalkIntoAWallTransportAndGaze) {
    const char* ray = "PlayerRig/XRRig/RightController/TeleportInteractor";
    const char* nearFar = "PlayerRig/XRRig/RightController/NearFarInteractor";
    std::string log;
    auto dumps = Run("teleport",
                     // Aim the right stick's teleport at the floor 2 m ahead, then let go.
                     "xr-aim right RigRoom/Floor 1 0.05 2\n"
                     "xr-stick right 0 1\n"
                     "frames 1\n"
                     "echo aimed\ndump\n"
                     "frames 5\n"
                     "echo aiming\ndump\n"
                     "xr-stick right 0 0\n"
                     "frames 1\n"
                     "echo released\ndump\n"
                     "frames 1\n"
                     "echo released-a-frame-ago\ndump\n"
                     "frames 5\n"
                     "echo landed\ndump\n"
                     // The left stick walks forward into the north wall (5 m on).
                     "xr-stick left 0 1\n"
                     "seconds 4\n"
                     "xr-stick left 0 0\n"
                     "frames 2\n"
                     "echo walked\ndump\n"
                     // The transport sign's button, pressed with the right trigger.
                     "xr-aim right RigRoom/TransportSign/Canvas/TransportButton\n"
                     "frames 2\n"
                     "xr-press right trigger\n"
                     "frames 2\n"
                     "xr-release right trigger\n"
                     "frames 2\n"
                     "echo transporting\ndump\n"
                     // Landed once the transport is over and the vignette has faded in again.
                     "wait-state RigRoom/TransportSign/Canvas/TransportButton "
                     "ORVELTransportPlayer.transportPlayer false 10\n"
                     "wait-state PlayerRig/XRRig/CameraOffset/MainCamera/Vignette "
                     "ORVELVignette.fadedIn true 10\n"
                     "echo transported\ndump\n"
                     // Look at the gaze target until its dwell fires, then a second longer.
                     "xr-aim head RigRoom/GazeTarget\n"
                     "wait-state RigRoom/GazeTarget TQXRGazeInteractable.isActivated true 10\n"
                     "seconds 1\n"
                     "echo gazed\ndump\n",
                     &log);

    ASSERT_TRUE(dumps.contains("aimed"));
    EXPECT_TRUE(Active(dumps["aimed"], ray)) << "the ray comes on with the aim";
    EXPECT_FALSE(Active(dumps["aimed"], nearFar)) << "and the near-far interactor goes off";
    const json& aiming = ComponentOf(ObjectAt(dumps["aiming"], ray), "XRRayInteractor");
    ASSERT_TRUE(aiming.contains("hitPoint")) << aiming.dump();
    EXPECT_EQ(aiming["hovered"], "RigRoom/Floor");
    EXPECT_TRUE(Active(dumps["released"], nearFar)) << "near-far back at once";
    EXPECT_TRUE(Active(dumps["released"], ray)) << "the ray goes off a frame later";
    EXPECT_FALSE(Active(dumps["released-a-frame-ago"], ray));
    const json head = Head(dumps["landed"]);
    EXPECT_NEAR(head[0].get<float>(), aiming["hitPoint"][0].get<float>(), 0.05f);
    EXPECT_NEAR(head[2].get<float>(), aiming["hitPoint"][2].get<float>(), 0.05f);

    // Walls stop the capsule: the head stands short of the wall's face at z = 5.
    const json walked = Head(dumps["walked"]);
    EXPECT_GT(walked[2].get<float>(), 4.4f);
    EXPECT_LT(walked[2].get<float>(), 5.0f - 0.2f);

    // The transport fades out with locomotion off, then lands on the output facing +x.
    EXPECT_FALSE(Active(dumps["transporting"], "PlayerRig/Locomotion"));
    const json& arrived = dumps["transported"];
    EXPECT_TRUE(Active(arrived, "PlayerRig/Locomotion"));
    const json there = Head(arrived);
    EXPECT_NEAR(there[0].get<float>(), -3.0f, 0.05f);
    EXPECT_NEAR(there[2].get<float>(), -3.0f, 0.05f);
    const json forward =
        ComponentOf(ObjectAt(arrived, "PlayerRig/XRRig"), "XROrigin")["headForward"];
    EXPECT_GT(forward[0].get<float>(), 0.99f);
    const char* vignette = "PlayerRig/XRRig/CameraOffset/MainCamera/Vignette";
    EXPECT_EQ(ComponentOf(ObjectAt(dumps["transporting"], vignette), "Animator")["playing"],
              "FadeOut");
    EXPECT_TRUE(ComponentOf(ObjectAt(arrived, vignette), "ORVELVignette")["fadedIn"]);

    // The dwell fired once.
    std::size_t first = log.find("The gaze target was activated");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("The gaze target was activated", first + 1), std::string::npos);
    EXPECT_TRUE(ComponentOf(ObjectAt(dumps["gazed"], "RigRoom/GazeTarget"),
                            "TQXRGazeInteractable")["isActivated"]
                    .get<bool>());
}

TEST_F(RigSceneTest, TheRayOpensTheHubAndTheStickScrollsItsListingsToTheNextPage) {
    const char* manager = "PlayerRig/XRRig/RightController";
    auto dumps = Run("hub",
                     // The Vistrium menu's hub button, pressed with the right trigger.
                     "xr-aim right VistriumMenu/Canvas_VistriumMenu/HubButton\n"
                     "frames 2\n"
                     "xr-press right trigger\n"
                     "frames 2\n"
                     "xr-release right trigger\n"
                     // The first page in: an empty list reads as scrolled to its end.
                     "wait-object UI_ORVEL_Hub/Canvas_Hub/Browser/HubScroll/Viewport/Content/"
                     "Card_2 30\n"
                     "wait-gone Browser/LoadingOverlay 30\n"
                     "frames 5\n"
                     "echo before\ndump\n"
                     // Point at the listings and pull the stick back until the list ends and
                     // the next page is asked for.
                     "xr-aim right UI_ORVEL_Hub/Canvas_Hub/Browser/HubScroll\n"
                     "frames 2\n"
                     "echo hovering\ndump\n"
                     "xr-stick right 0 -1\n"
                     "wait-log \"&page=2&\" 20\n"
                     // Its cards in (the first page holds fewer than 24), so the platform has
                     // had the request before the headset quits.
                     "wait-object UI_ORVEL_Hub/Canvas_Hub/Browser/HubScroll/Viewport/Content/"
                     "Card_24 30\n"
                     "xr-stick right 0 0\n"
                     "frames 30\n"
                     "echo scrolled\ndump\n");
    ASSERT_TRUE(dumps.contains("hovering"));
    const json& rules = ComponentOf(ObjectAt(dumps["hovering"], manager), "ORVELControllerManager");
    EXPECT_TRUE(rules["hoveringScrollableUI"].get<bool>()) << rules.dump();
    EXPECT_TRUE(rules["UIScrollInput"]["enabled"].get<bool>());
    for (const char* action : {"teleportModeInput", "teleportModeCancelInput", "moveInput",
                               "turnInput", "snapTurnInput"})
        EXPECT_FALSE(rules[action]["enabled"].get<bool>()) << action;

    const json& before = ComponentOf(
        ObjectAt(dumps["before"], "UI_ORVEL_Hub/Canvas_Hub/Browser/HubScroll"), "ScrollRect");
    const json& after = ComponentOf(
        ObjectAt(dumps["scrolled"], "UI_ORVEL_Hub/Canvas_Hub/Browser/HubScroll"), "ScrollRect");
    EXPECT_GT(before["normalizedPosition"][1].get<float>(), 0.9f) << "the list starts at its top";
    EXPECT_NE(before.dump(), after.dump()) << "the list moved";
    bool secondPage = false;
    for (const json& request : platform->Requests()) {
        std::string query = request.value("query", "");
        secondPage = secondPage || query.find("&page=2&") != std::string::npos;
    }
    EXPECT_TRUE(secondPage) << "reaching the bottom asks for the next page";
}

TEST_F(RigSceneTest, PointingAtACardsBadgesShowsTheirTipsUntilTheRayLeaves) {
    const std::string card = "UI_ORVEL_Hub/Canvas_Hub/Browser/HubScroll/Viewport/Content/";
    auto dumps = Run("tips",
                     "click HubButton\n"
                     "wait-object " +
                         card +
                         "Card_4 30\n"
                         "wait-gone Browser/LoadingOverlay 30\n"
                         // A locked listing's badge, then an open one's, then the card's title.
                         "xr-aim right " +
                         card +
                         "Card_4/PermissionsAccess\n"
                         "wait-state " +
                         card +
                         "Card_4/PermissionsAccess/HoverTipNoAccess active "
                         "true 10\n"
                         "echo locked\ndump\n"
                         "xr-aim right " +
                         card +
                         "Card_3/PermissionsAccess\n"
                         "wait-state " +
                         card +
                         "Card_3/PermissionsAccess/HoverTipAccess active "
                         "true 10\n"
                         "echo open\ndump\n"
                         "xr-aim right " +
                         card +
                         "Card_3/CardTitle\n"
                         "wait-state " +
                         card +
                         "Card_3/PermissionsAccess/HoverTipAccess active "
                         "false 10\n"
                         "echo left\ndump\n");
    ASSERT_TRUE(dumps.contains("left"));
    const std::string locked = card + "Card_4/PermissionsAccess/";
    const std::string open = card + "Card_3/PermissionsAccess/";
    EXPECT_TRUE(Active(dumps["locked"], locked + "HoverTipNoAccess"));
    EXPECT_EQ(
        ComponentOf(ObjectAt(dumps["locked"], locked + "HoverTipNoAccess/Text"), "Text")["text"],
        "You do not have access to this listing.");
    // The open listing's tip shows its levels; the locked card's tip went with the ray.
    EXPECT_FALSE(Active(dumps["open"], locked + "HoverTipNoAccess"));
    EXPECT_TRUE(Active(dumps["open"], open + "HoverTipAccess"));
    EXPECT_EQ(ComponentOf(ObjectAt(dumps["open"], open + "HoverTipAccess/Label_Public/Status"),
                          "Image")["sprite"],
              "UI_Level_Limited");
    EXPECT_FALSE(Active(dumps["left"], open + "HoverTipAccess"));
    // A card never hovered has no tip.
    EXPECT_EQ(ObjectAt(dumps["left"], card + "Card_1/PermissionsAccess/HoverTipAccess"), nullptr);
}

TEST_F(RigSceneTest, TheMenuSwitchesPassthroughAndWalkingSwitchesTheOcclusionZones) {
    const std::string press =
        "xr-aim right VistriumMenu/Canvas_VistriumMenu/PassthroughButton\n"
        "frames 2\n"
        "xr-press right trigger\n"
        "frames 2\n"
        "xr-release right trigger\n"
        "frames 2\n";
    auto dumps = Run("passthrough",
                     "wait-count Avatar 1 10\n"
                     // North into its zone at 2 m/s, then back south into the other one, before
                     // a model stands in the way.
                     "xr-stick left 0 1\n"
                     "seconds 1.75\n"
                     "xr-stick left 0 0\n"
                     "frames 5\n"
                     "echo north\ndump\n"
                     "xr-stick left 0 -1\n"
                     "seconds 3.5\n"
                     "xr-stick left 0 0\n"
                     "frames 5\n"
                     "echo south\ndump\n"
                     // A model from the hub, standing on its pedestal.
                     "click VistriumMenu/Canvas_VistriumMenu/HubButton\n"
                     "wait-object HubScroll/Viewport/Content/Card_2 30\n"
                     "wait-gone Browser/LoadingOverlay 30\n"
                     "click Card_2\n"
                     "wait-text \"Launch in Vistrium\" 30\n"
                     "wait-interactable DetailsLaunchVistrium/LaunchVistriumButton 30\n"
                     "click DetailsLaunchVistrium/LaunchVistriumButton\n"
                     "wait-object \"Generator Inspection 02 v1.0\" 60\n"
                     "wait-state TQXRVistriumManager TQXRVistriumManager.revealsUnderWay 0 10\n"
                     "echo start\ndump\n" +
                         press + "echo on\ndump\n" + press + "echo off\ndump\n");
    ASSERT_TRUE(dumps.contains("off"));
    const json& start = dumps["start"];
    EXPECT_TRUE(Active(start, "VistriumMenu/Canvas_VistriumMenu/PassthroughButton"))
        << "this headset offers passthrough";
    ASSERT_EQ(start["passthrough"]["layers"].size(), 1u) << start["passthrough"].dump();
    EXPECT_EQ(start["passthrough"]["layers"][0]["type"], "underlay");
    EXPECT_EQ(start["passthrough"]["layers"][0]["opacity"], 1.0);
    EXPECT_EQ(ComponentOf(ObjectAt(start, "Passthrough"), "VIVEPassthrough")["ID"],
              start["passthrough"]["layers"][0]["id"]);

    auto fade = [](const json& dump, const std::string& path) {
        return ComponentOf(ObjectAt(dump, path), "Animator")["parameters"].value("Fade", false);
    };
    auto passThroughON = [](const json& dump) {
        return ComponentOf(ObjectAt(dump, "TQXRVistriumManager"),
                           "TQXRVistriumManager")["passThroughON"]
            .get<bool>();
    };
    for (const char* label : {"start", "on", "off"}) {
        SCOPED_TRACE(label);
        const bool on = std::string(label) == "on";
        EXPECT_EQ(passThroughON(dumps[label]), on);
        EXPECT_EQ(fade(dumps[label], "Environment/VistriumEnvironment"), on);
        EXPECT_EQ(fade(dumps[label], "Avatar"), on) << "the wearer's own avatar fades";
        EXPECT_EQ(fade(dumps[label], "Vistrium_Pedestal"), on);
        EXPECT_EQ(Active(dumps[label], "Vistrium_Pedestal"), !on) << "the pedestal hides";
    }
    EXPECT_EQ(
        ComponentOf(ObjectAt(dumps["on"], "VistriumMenu/Canvas_VistriumMenu/PassthroughButton"),
                    "TQXRTogglePassthrough")["foundAvatar"],
        "Avatar");
    EXPECT_EQ(dumps["off"]["passthrough"], start["passthrough"]) << "the underlay stays";

    EXPECT_GT(Head(dumps["north"])[2].get<float>(), 2.5f);
    EXPECT_TRUE(Active(dumps["north"], "Environment/VistriumEnvironment/NorthArea"));
    EXPECT_FALSE(Active(dumps["north"], "Environment/VistriumEnvironment/SouthArea"));
    EXPECT_LT(Head(dumps["south"])[2].get<float>(), -2.5f);
    EXPECT_FALSE(Active(dumps["south"], "Environment/VistriumEnvironment/NorthArea"));
    EXPECT_TRUE(Active(dumps["south"], "Environment/VistriumEnvironment/SouthArea"));
}

}  // namespace
