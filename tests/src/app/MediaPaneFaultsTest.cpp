// Two roads on real headset processes where a media pane used to get stuck: a load under way when
// another headset's spawn closes the hub (the pane is hidden until the hub is opened again), and a
// video popped out after it played to its end. The local platform serves the media over https; a
// nats-server holds the room the spawn goes through.

#include "tests/support/DeviceCodeApprover.h"
#include "tests/support/HeadsetProcess.h"
#include "tests/support/PlatformSim.h"
#include "tests/support/RoomPlatformTest.h"
#include "tests/support/SceneDump.h"
#include "tests/support/SignInSteps.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

std::vector<nlohmann::json> Objects(const nlohmann::json& dump, const std::string& name) {
    return test_support::ObjectsNamed(dump, name);
}

nlohmann::json ComponentOf(const nlohmann::json& object, const std::string& type) {
    return test_support::ComponentUnder(object, type);
}

constexpr const char* HUB_BUTTON = "VistriumMenu/Canvas_VistriumMenu/HubButton";

// Opens a card's details page from the Vistrium menu, from the listings.
std::string OpenCard(const std::string& card) {
    return std::string("click ") + HUB_BUTTON + "\n" + "expect-active UI_ORVEL_Hub yes\n" +
           "wait-object HubScroll/Viewport/Content/" + card + " 30\n" +
           "wait-gone Browser/LoadingOverlay 30\n" + "click " + card + "\n" +
           "wait-text \"View in Vistrium\" 30\n";
}

struct HiddenLoad {
    const char* name;
    const char* card;
    const char* pane;
    // The request held while the hub closes: the file of the audio pane, the address of the
    // video pane (the video streams once the pane is shown again).
    const char* held;
    // The log line of the pane's load going on while hidden.
    const char* hiddenProgress;
};

class MediaPaneFaultsTest : public test_support::RoomPlatformTest,
                            public ::testing::WithParamInterface<HiddenLoad> {};

// The pane's request is held at the platform while another headset opens a model, which closes
// the hub of every headset in the room; released with the hub closed, the load still goes on, and
// the pane shows its media when the hub is opened again, without a second click on the card.
TEST_P(MediaPaneFaultsTest, ALoadFinishesWhileASpawnKeepsThePaneHidden) {
    const HiddenLoad& road = GetParam();
    ASSERT_TRUE(platform->StallNextUntilReleased(road.held));
    // The stall lasts as long as the other headset takes to sign in and spawn.
    std::string settings =
        platform->SettingsWith("watcher", {{"http", {{"stallTimeoutSeconds", 600}}}});
    ASSERT_FALSE(settings.empty());
    const std::string pane = road.pane;
    const std::string watcher = test_support::SignInSteps("acme.test") + OpenCard(road.card) +
                                "wait-gone UI_ORVEL_Hub 180\n"
                                "echo \"hub closed\"\n"
                                "wait-log \"" +
                                road.hiddenProgress + "\" 60\n" + "click " + HUB_BUTTON +
                                "\nexpect-active UI_ORVEL_Hub yes\n" + "wait-interactable " + pane +
                                "/Controls/PlayButton 30\n" + "wait-gone " + pane +
                                "/LoadingScreen 30\n" + "frames 2\necho pane\ndump\nquit\n";
    const std::string spawner = test_support::SignInSteps("acme.test") + OpenCard("Card_2") +
                                "wait-interactable DetailsLaunchVistrium/LaunchVistriumButton 30\n"
                                "click DetailsLaunchVistrium/LaunchVistriumButton\n"
                                "expect-active UI_ORVEL_Hub no\n"
                                "quit\n";

    test_support::DeviceCodeApprover approve{*platform, {"ada", "ben"}};
    test_support::HeadsetProcess first(settings, folder, std::string("watcher-") + road.name,
                                       watcher);
    std::unique_ptr<test_support::HeadsetProcess> second;
    bool released = false;
    auto drive = [&] {
        approve();
        // The other headset comes once the pane's file is held.
        if (!second && approve.ApprovedCount() == 1 && platform->StalledCount() == 1) {
            second = std::make_unique<test_support::HeadsetProcess>(
                platform->SettingsWithOwnData("spawner"), folder.string(),
                std::string("spawner-") + road.name, spawner);
        }
        if (!released && first.Output().find("hub closed") != std::string::npos)
            released = platform->ReleaseStalls();
    };
    ASSERT_EQ(first.Wait(drive, std::chrono::seconds(300)), 0) << first.Output() << first.Log();
    ASSERT_TRUE(second);
    ASSERT_EQ(second->Wait(), 0) << second->Output() << second->Log();

    nlohmann::json dump = test_support::DumpsByLabel(first.Output())["pane"];
    std::vector<nlohmann::json> panes = Objects(dump, pane);
    ASSERT_EQ(panes.size(), 1u) << first.Output();
    // The seek slider is on: the pane holds its media.
    EXPECT_TRUE(ComponentOf(panes[0], "Slider").value("interactable", false));
    if (pane == "AudioPlayer") {
        nlohmann::json source = ComponentOf(panes[0], "AudioSource");
        EXPECT_NEAR(source.value("clipLength", 0.0), 9.5, 0.1);
    } else {
        EXPECT_TRUE(ComponentOf(panes[0], "VideoPlayer").value("prepared", false));
        nlohmann::json picture = ComponentOf(Objects(panes[0], "Picture").at(0), "RawImage");
        EXPECT_TRUE(picture.value("enabled", false));
        ASSERT_TRUE(picture["texture"].is_object());
        EXPECT_EQ(picture["texture"].value("width", 0), 320);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Panes, MediaPaneFaultsTest,
    ::testing::Values(HiddenLoad{"audio", "Card_3", "AudioPlayer", "/files/av/", "Audio Prepared"},
                      HiddenLoad{"video", "Card_8", "VideoPlayer",
                                 "/orvel2-api/media/file/downloadUrl/", "Video URL Set"}),
    [](const auto& info) { return std::string(info.param.name); });

using MediaPopOutAtEndTest = test_support::RoomPlatformTest;

constexpr const char* WINDOW_PLAY =
    "UI_ORVEL_PopOutVideoPlayer/Canvas_VideoPlayer/Body/Controls/PlayButton";

// A video played to its end still counts as playing, so its window starts playing once prepared,
// from the end: it shows the last picture, raises the end (the play button shows again) and plays
// again from the start at a press of play.
TEST_F(MediaPopOutAtEndTest, AWindowOfAVideoThatReachedItsEndShowsItsLastFrameAndEnds) {
    const std::string scenario =
        test_support::SignInSteps("acme.test") + OpenCard("Card_8") +
        "wait-interactable VideoPlayer/Controls/PlayButton 30\n"
        "click VideoPlayer/Controls/PlayButton\n"
        // The play button shows again at the end.
        "wait-object VideoPlayer/Controls/PlayButton 60\n"
        "click DetailsLaunchVistrium/LaunchVistriumButton\n"
        "wait-object UI_ORVEL_PopOutVideoPlayer 10\n"
        // Prepared, the window plays from the end, which it reaches at once.
        "wait-interactable " +
        std::string(WINDOW_PLAY) + " 60\n" + "frames 2\necho ended\ndump\n" + "click " +
        WINDOW_PLAY + "\nseconds 1\necho replayed\ndump\nquit\n";
    test_support::HeadsetProcess headset(platform->settingsPath(), folder, "ended", scenario);
    auto approve = test_support::DeviceCodeApprover::EveryCodeFor(*platform, "ada");
    ASSERT_EQ(headset.Wait(std::ref(approve), std::chrono::seconds(180)), 0)
        << headset.Output() << headset.Log();

    std::map<std::string, nlohmann::json> dumps = test_support::DumpsByLabel(headset.Output());
    std::vector<nlohmann::json> windows = Objects(dumps["ended"], "UI_ORVEL_PopOutVideoPlayer");
    ASSERT_EQ(windows.size(), 1u);
    nlohmann::json player = ComponentOf(windows[0], "VideoPlayer");
    EXPECT_TRUE(player.value("prepared", false));
    EXPECT_FALSE(player.value("playing", true));
    EXPECT_GE(player.value("frame", -1), 0);
    // A picture of the video's own size has replaced the template's placeholder.
    nlohmann::json picture = ComponentOf(Objects(windows[0], "Picture").at(0), "RawImage");
    ASSERT_TRUE(picture["texture"].is_object());
    EXPECT_EQ(picture["texture"].value("width", 0), 320);

    std::vector<nlohmann::json> replayed = Objects(dumps["replayed"], "UI_ORVEL_PopOutVideoPlayer");
    ASSERT_EQ(replayed.size(), 1u);
    EXPECT_TRUE(ComponentOf(replayed[0], "VideoPlayer").value("playing", false));
}

}  // namespace
