// A real headset takes a listing's media out of the hub's details page into the shared scene:
// the local platform over https serves the MP3, WAV and MP4 files it encoded and the picture,
// a nats-server holds the room. For each kind the window continues from where the pane stood,
// the pane stops at 0, the window gets its outliner row and the hub closes; the row deletes its
// window.

#include "tests/engine/realtime/NatsServerProcess.h"
#include "tests/support/DeviceCodeApprover.h"
#include "tests/support/HeadsetProcess.h"
#include "tests/support/PlatformSim.h"
#include "tests/support/RoomPlatformTest.h"
#include "tests/support/SceneDump.h"
#include "tests/support/SignInSteps.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Opens a card's details page from the Vistrium menu, from the listings.
std::string OpenCard(const std::string& card, bool back) {
    return std::string("click VistriumMenu/Canvas_VistriumMenu/HubButton\n") +
           "expect-active UI_ORVEL_Hub yes\n" + (back ? "click Details1/BackButton\n" : "") +
           "wait-object HubScroll/Viewport/Content/" + card + " 30\n" +
           "wait-gone Browser/LoadingOverlay 30\n" + "click " + card + "\n" +
           "wait-text \"View in Vistrium\" 30\n";
}

// Plays the pane for two seconds, then pops it out. `loaded` is a text the pane shows once its
// media is there, for a pane whose controls are still usable from the listing before.
std::string PlayThenPopOut(const std::string& pane, const std::string& window,
                           const std::string& dump, const std::string& loaded = "") {
    return (loaded.empty() ? "" : "wait-text \"" + loaded + "\" 30\n") + "wait-interactable " +
           pane + "/Controls/PlayButton 30\n" + "click " + pane + "/Controls/PlayButton\n" +
           "seconds 2\n" + "click DetailsLaunchVistrium/LaunchVistriumButton\n" + "wait-object " +
           window + " 10\n" + "expect-active UI_ORVEL_Hub no\n" + "seconds 1\n" + "dump " + dump +
           "\n";
}

constexpr const char* FIRST_ROW = "Vistrium/SceneOutliner/Canvas_SceneOutliner/Rows/SceneObject_1";

nlohmann::json Read(const std::filesystem::path& path) {
    std::ifstream file(path);
    return nlohmann::json::parse(file, nullptr, false);
}

std::vector<nlohmann::json> Objects(const nlohmann::json& dump, const std::string& name) {
    return test_support::ObjectsNamed(dump, name);
}

nlohmann::json ComponentOf(const nlohmann::json& object, const std::string& type) {
    return test_support::ComponentUnder(object, type);
}

// The names of the outliner's rows.
std::vector<std::string> Rows(const nlohmann::json& dump) {
    std::vector<std::string> names;
    for (const auto& outliner : Objects(dump, "SceneOutliner")) {
        nlohmann::json state = ComponentOf(outliner, "UI_SceneOutliner");
        for (const auto& row : state.value("rows", nlohmann::json::array()))
            names.push_back(row.value("name", ""));
    }
    return names;
}

using MediaPopOutsTest = test_support::RoomPlatformTest;

TEST_F(MediaPopOutsTest, EachKindOfMediaLeavesTheDetailsPageForAWindowThatPlaysOn) {
    // Card_3 is an MP3 listing, Card_15 a WAV one, Card_8 an MP4 and Card_1 a picture.
    std::string scenario = test_support::SignInSteps("acme.test") + OpenCard("Card_3", false) +
                           PlayThenPopOut("AudioPlayer", "UI_ORVEL_PopOutAudioPlayer",
                                          (folder / "mp3.json").string()) +
                           OpenCard("Card_15", true) +
                           PlayThenPopOut("AudioPlayer", "UI_ORVEL_PopOutAudioPlayer",
                                          (folder / "wav.json").string(), "00:00 / 01:15") +
                           OpenCard("Card_8", true) +
                           PlayThenPopOut("VideoPlayer", "UI_ORVEL_PopOutVideoPlayer",
                                          (folder / "mp4.json").string()) +
                           OpenCard("Card_1", true) +
                           "wait-interactable DetailsLaunchVistrium/LaunchVistriumButton 30\n"
                           // The picture comes from the platform on loopback meanwhile.
                           "seconds 1\n"
                           "click DetailsLaunchVistrium/LaunchVistriumButton\n"
                           "wait-object UI_ORVEL_PopOutImageViewer 10\n"
                           "expect-active UI_ORVEL_Hub no\n"
                           "dump " +
                           (folder / "image.json").string() +
                           // The first window's row deletes it.
                           "\nclick " + std::string(FIRST_ROW) + "/Delete\nframes 2\ndump " +
                           (folder / "deleted.json").string() + "\nquit\n";
    test_support::HeadsetProcess headset(platform->settingsPath(), folder, "popouts", scenario);
    auto approve = test_support::DeviceCodeApprover::EveryCodeFor(*platform, "ada");
    ASSERT_EQ(headset.Wait(std::ref(approve), std::chrono::seconds(180)), 0)
        << headset.Output() << headset.Log();

    struct Audio {
        const char* dump;
        double length;  // of the platform's tone: which file it was
        std::size_t windows;
    };
    for (const Audio& item : {Audio{"mp3.json", 9.5, 1}, Audio{"wav.json", 75.0, 2}}) {
        SCOPED_TRACE(item.dump);
        nlohmann::json dump = Read(folder / item.dump);
        ASSERT_FALSE(dump.is_discarded());
        std::vector<nlohmann::json> windows = Objects(dump, "UI_ORVEL_PopOutAudioPlayer");
        ASSERT_EQ(windows.size(), item.windows);
        // The newest window: two seconds in when it took over, one more since.
        nlohmann::json window = ComponentOf(windows.back(), "AudioSource");
        EXPECT_TRUE(window.value("playing", false));
        EXPECT_NEAR(window.value("time", 0.0), 3.0, 0.25);
        EXPECT_NEAR(window.value("clipLength", 0.0), item.length, 0.1);
        nlohmann::json paneObject = Objects(dump, "AudioPlayer").at(0);
        nlohmann::json pane = ComponentOf(paneObject, "AudioSource");
        EXPECT_FALSE(pane.value("playing", true));
        EXPECT_EQ(pane.value("time", -1.0), 0.0);
        EXPECT_EQ(ComponentOf(paneObject, "Slider").value("value", -1.0), 0.0);
        EXPECT_EQ(Rows(dump).size(), item.windows);
    }

    nlohmann::json video = Read(folder / "mp4.json");
    std::vector<nlohmann::json> videoWindows = Objects(video, "UI_ORVEL_PopOutVideoPlayer");
    ASSERT_EQ(videoWindows.size(), 1u);
    nlohmann::json window = ComponentOf(videoWindows[0], "VideoPlayer");
    EXPECT_TRUE(window.value("prepared", false));
    EXPECT_TRUE(window.value("playing", false));
    // It started where the pane's slider stood (about 2 s), not at the start.
    EXPECT_GT(window.value("time", 0.0), 1.8);
    nlohmann::json paneObject = Objects(video, "VideoPlayer").at(0);
    nlohmann::json pane = ComponentOf(paneObject, "VideoPlayer");
    EXPECT_FALSE(pane.value("playing", true));
    // The hidden pane's seek to 0 completes when the hub shows it again; its slider is there now.
    EXPECT_EQ(ComponentOf(paneObject, "Slider").value("value", -1.0), 0.0);
    // A picture of its own: the pane's frames and the window's never share a texture.
    nlohmann::json windowPicture =
        ComponentOf(Objects(videoWindows[0], "Picture").at(0), "RawImage");
    nlohmann::json panePicture = ComponentOf(Objects(paneObject, "Picture").at(0), "RawImage");
    ASSERT_TRUE(windowPicture["texture"].is_object());
    EXPECT_NE(windowPicture["texture"]["id"], panePicture.value("texture", nlohmann::json())["id"]);
    EXPECT_EQ(Rows(video).size(), 3u);

    nlohmann::json image = Read(folder / "image.json");
    std::vector<nlohmann::json> imageWindows = Objects(image, "UI_ORVEL_PopOutImageViewer");
    ASSERT_EQ(imageWindows.size(), 1u);
    nlohmann::json shown = ComponentOf(Objects(imageWindows[0], "DisplayImage").at(0), "RawImage");
    ASSERT_TRUE(shown["texture"].is_object());
    // The details page's display and the window show one texture.
    int showing = 0;
    for (const auto& display : Objects(image, "DisplayImage")) {
        nlohmann::json picture = ComponentOf(display, "RawImage");
        showing +=
            picture["texture"].is_object() && picture["texture"]["id"] == shown["texture"]["id"];
    }
    EXPECT_EQ(showing, 2);
    std::vector<std::string> rows = Rows(image);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.back(), "Forklift Safety 01");

    nlohmann::json deleted = Read(folder / "deleted.json");
    EXPECT_EQ(Objects(deleted, "UI_ORVEL_PopOutAudioPlayer").size(), 1u);
    EXPECT_EQ(Rows(deleted).size(), 3u);
}

}  // namespace
