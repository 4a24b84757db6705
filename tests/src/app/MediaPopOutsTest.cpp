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
#include <optional>
#include <string>
#include <vector>

namespace {

// Opens a card's details page from the Vistrium menu, from the listings.
std::string OpenCard(const std::string& card, bool back) {
    return std::string("click VistriumMenu/Canvas_VistriumMenu/HubButton\n") +
           "expect-active UI_ORVEL_Hub yes\n" + (back ? "click Details1/BackButton\n" : "") +
           "wait-object HubScroll/Viewport/Content/" + card + " 30\n" +
           "wait-gone Browser/LoadingOverlay 30\n" + "click " + card + "\n" +
           "wait-text \"View in Vistrium\" 30\n";
}

// A kind of media: its pane, the object of the pane and of a window that plays it, and the
// component that does.
struct Media {
    std::string pane;
    std::string panePlayer;
    std::string window;
    std::string windowPlayer;
    std::string player;
};

Media Audio(const std::string& window) {
    return {"AudioPlayer", "AudioPlayer", window, window, "AudioSource"};
}

const Media VIDEO{"VideoPlayer", "VideoPlayer/Player", "UI_ORVEL_PopOutVideoPlayer",
                  "UI_ORVEL_PopOutVideoPlayer/Canvas_VideoPlayer/Body/Player", "VideoPlayer"};

// Plays the pane until it is two seconds in, then pops it out and traces the window's player
// until it is a second further on. `loaded` is a text the pane shows once its media is there,
// for a pane whose controls are still usable from the listing before.
std::string PlayThenPopOut(const Media& media, const std::string& dump,
                           const std::string& loaded = "") {
    return (loaded.empty() ? "" : "wait-text \"" + loaded + "\" 30\n") + "wait-interactable " +
           media.pane + "/Controls/PlayButton 30\n" + "click " + media.pane +
           "/Controls/PlayButton\n" + "wait-state " + media.panePlayer + " " + media.player +
           ".time >=2 30\n" + "click DetailsLaunchVistrium/LaunchVistriumButton\n" +
           "wait-object " + media.window + " 10\n" + "expect-active UI_ORVEL_Hub no\n" + "trace " +
           media.windowPlayer + "\n" + "wait-state " + media.windowPlayer + " " + media.player +
           ".time >=3 30\n" + "trace-end\n" + "dump " + dump + "\n";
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

// The trace of a window's player from its first frame of playing: it went on from where the pane
// stood (two seconds in or more), and an audio player's time follows the frames' game time.
void ExpectPlayedOn(const std::string& output, const Media& media, bool followsTheFrames) {
    std::vector<nlohmann::json> frames = test_support::Traces(output, media.windowPlayer);
    std::optional<nlohmann::json> previous;
    bool started = false;
    for (const nlohmann::json& frame : frames) {
        nlohmann::json state = ComponentOf(frame["object"], media.player);
        // Playing what it took over: an audio window once it has the pane's clip, a video one
        // once it shows a frame of the stream (its seek to the pane's time comes first).
        bool handedOver = state.contains("clipLength") || state.value("frame", -1) >= 0;
        if (!state.value("playing", false) || !handedOver) continue;
        SCOPED_TRACE("frame " + frame["frame"].dump());
        // A video shows the frame at or before the time it went to, a few hundredths earlier.
        const double slack = followsTheFrames ? 1e-3 : 0.1;
        if (!started) EXPECT_GE(state.value("time", 0.0), 2.0 - slack) << "not from the start";
        started = true;
        if (previous && followsTheFrames) {
            EXPECT_NEAR(state.value("time", 0.0) - (*previous).value("time", 0.0),
                        frame["deltaTime"].get<double>(), 1e-3);
        }
        previous = state;
    }
    EXPECT_TRUE(started) << media.windowPlayer;
}

using MediaPopOutsTest = test_support::RoomPlatformTest;

TEST_F(MediaPopOutsTest, EachKindOfMediaLeavesTheDetailsPageForAWindowThatPlaysOn) {
    const Media MP3 = Audio("UI_ORVEL_PopOutAudioPlayer");
    // The WAV's window is the second audio window.
    const Media WAV = Audio("UI_ORVEL_PopOutAudioPlayer[1]");
    // Card_3 is an MP3 listing, Card_15 a WAV one, Card_8 an MP4 and Card_1 a picture.
    std::string scenario =
        test_support::SignInSteps("acme.test") + OpenCard("Card_3", false) +
        PlayThenPopOut(MP3, (folder / "mp3.json").string()) + OpenCard("Card_15", true) +
        PlayThenPopOut(WAV, (folder / "wav.json").string(), "00:00 / 01:15") +
        OpenCard("Card_8", true) + PlayThenPopOut(VIDEO, (folder / "mp4.json").string()) +
        OpenCard("Card_1", true) +
        "wait-interactable DetailsLaunchVistrium/LaunchVistriumButton 30\n"
        // The picture comes from the platform on loopback meanwhile.
        "wait-state UI_ImageLoader UI_ImageLoader.inFlight 0 30\n"
        "wait-state UI_ImageLoader UI_ImageLoader.queued 0 30\n"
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

    struct Played {
        const char* dump;
        const Media* media;
        double length;  // of the platform's tone: which file it was
        std::size_t windows;
    };
    for (const Played& item :
         {Played{"mp3.json", &MP3, 9.5, 1}, Played{"wav.json", &WAV, 75.0, 2}}) {
        SCOPED_TRACE(item.dump);
        nlohmann::json dump = Read(folder / item.dump);
        ASSERT_FALSE(dump.is_discarded());
        std::vector<nlohmann::json> windows = Objects(dump, "UI_ORVEL_PopOutAudioPlayer");
        ASSERT_EQ(windows.size(), item.windows);
        // The newest window took over two seconds in or more and plays on at the frames' pace.
        ExpectPlayedOn(headset.Output(), *item.media, true);
        nlohmann::json window = ComponentOf(windows.back(), "AudioSource");
        EXPECT_TRUE(window.value("playing", false));
        EXPECT_GE(window.value("time", 0.0), 3.0);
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
    // It started where the pane's slider stood (2 s in or more), not at the start.
    ExpectPlayedOn(headset.Output(), VIDEO, false);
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
