// The details page's audio and video panes end to end: a headset signed in against the local
// platform opens audio and video listings, and the panes fetch, stream and play the platform's
// generated media (tones of known length; videos whose frame number is coded in the picture).

#include "tests/harness/HeadsetHarness.h"
#include "tests/src/hub/HubPanelTest.h"
#include "tools/platform-sim/MediaEncoder.h"

#include "src/hub/HubPrefabs.h"
#include "src/hub/details/UI_DetailsMain.h"
#include "src/hub/details/UI_HubDetails_V2.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/panels/UIManager.h"
#include "src/media/MediaTime.h"
#include "src/media/UI_AudioPlayer.h"
#include "src/media/UI_VideoPlayer.h"
#include "src/signin/connection/Communications.h"

#include "engine/av/AudioClip.h"
#include "engine/av/AudioSource.h"
#include "engine/av/Texture.h"
#include "engine/av/VideoPlayer.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/AppFolders.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/xr/Camera.h"
#include "engine/xr/XROrigin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

using engine::SceneObject;
using test_harness::HeadsetHarness;
using test_harness::SharedSimulator;

// The frame number the platform's test videos carry in their top band: one block per bit, most
// significant first, white for 1.
int FrameCodeOf(const engine::av::Texture& picture) {
    int band = picture.Height() / platformsim::FrameCode::BAND_DIVISOR;
    int block = picture.Width() / platformsim::FrameCode::BITS;
    if (band == 0 || block == 0) return -1;
    int number = 0;
    for (int bit = 0; bit < platformsim::FrameCode::BITS; ++bit) {
        std::size_t x = static_cast<std::size_t>(bit * block + block / 2);
        std::size_t y = static_cast<std::size_t>(band / 2);
        std::uint8_t red = picture.Pixels()[(y * picture.Width() + x) * 4];
        number = number * 2 + (red > 128 ? 1 : 0);
    }
    return number;
}

bool Active(const engine::SceneObject* object) {
    return object != nullptr && object->ActiveInHierarchy();
}
bool Active(const engine::Handle<engine::SceneObject>& object) {
    return Active(object.Get());
}
template <typename T>
bool Active(const engine::Handle<T>& handle) {
    return handle && handle->Owner().ActiveInHierarchy();
}

// The files of a folder with their sizes and times, to see that nothing was written.
std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> Listing(
    const std::filesystem::path& folder) {
    std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename()] = {entry.file_size(), entry.last_write_time()};
    return files;
}

// A drag on a seek slider, as a pointer makes it: its start, the value, its end.
void Drag(engine::ui::Slider& slider, float value) {
    auto* trigger = slider.Owner().GetComponent<engine::ui::EventTrigger>();
    ASSERT_NE(trigger, nullptr);
    trigger->Invoke(engine::ui::EventTriggerType::BeginDrag);
    slider.SetValue(value);
    trigger->Invoke(engine::ui::EventTriggerType::EndDrag);
}

class MediaPlayersTest : public hub_test::HubPanelTest {
protected:
    void SetUp() override {
        HubPanelTest::SetUp();
        OpenHub();
        cache = engine::platform::AppFolders::FromSettings(*engine::platform::Settings::Current())
                    .CacheFolder();
        std::filesystem::create_directories(cache);
        for (const auto& entry : std::filesystem::directory_iterator(cache))
            std::filesystem::remove(entry.path());
    }

    void Open(const std::string& listingId) {
        headset.Log().Clear();
        ASSERT_TRUE(UI_HubDetails_V2::GetHubDetails(listingId, false));
    }

    std::vector<nlohmann::json> RequestsTo(const std::string& prefix) {
        std::vector<nlohmann::json> found;
        for (const auto& request : simulator.Requests()) {
            if (request.value("path", "").rfind(prefix, 0) == 0) found.push_back(request);
        }
        return found;
    }

    UI_DetailsMain& Main() { return *UI_HubDetails_V2::uiDetailsMain; }
    UI_AudioPlayer& Audio() { return *Main().audioPlayer; }
    UI_VideoPlayer& Video() { return *Main().videoPlayer; }
    std::string Label(const engine::Handle<engine::ui::Text>& text) { return text->PlainText(); }
    double GameTime() { return headset.World().Time().time; }
    std::string NameOf(const std::string& listingId) {
        for (const auto& listing : UI_HubListings_V2::listings) {
            if (listing->listingId == listingId) return TQHubData::TextOr(listing->name);
        }
        return "<not on the first page>";
    }

    std::filesystem::path cache;
};

TEST_F(MediaPlayersTest, AnAudioListingFetchesItsClipPlaysSeeksAndMutes) {
    Open("L-1003");
    engine::av::AudioSource& source = *Audio().audioPlayer;
    ASSERT_TRUE(headset.RunUntil([&] { return Audio().playButton->interactable; }));
    ASSERT_TRUE(source.Clip());
    EXPECT_NEAR(source.Clip()->Length(), 9.5, 0.05);
    EXPECT_EQ(source.Clip()->name, NameOf("L-1003"));
    EXPECT_TRUE(headset.Log().Contains("Audio Prepared", engine::LogLevel::Info));
    EXPECT_EQ(Label(Audio().audioTime),
              "00.000 / " + MediaTime::Format(source.Clip()->Length(), source.Clip()->Length()));

    // The address came from the hub with the one-hour expiry and the bearer header; the clip
    // from that signed address, with no token.
    auto lookups = RequestsTo("/orvel2-api/media/file/downloadUrl/F-1003");
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0]["query"], "expires=3600");
    EXPECT_EQ(lookups[0]["headers"].value("Authorization", ""),
              "Bearer " + Communications::Connection::AccessToken);
    auto downloads = RequestsTo("/files/av/F-1003.mp3");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_FALSE(downloads[0]["headers"].contains("Authorization"));

    // Playing moves the time exactly with the frames run, and the label follows.
    ASSERT_TRUE(Audio().playButton->Click());
    double started = GameTime();
    ASSERT_TRUE(headset.RunUntil([&] { return source.Time() >= 1.0; }));
    EXPECT_NEAR(source.Time(), GameTime() - started, 1e-6);
    EXPECT_TRUE(Active(Audio().pauseButton));
    EXPECT_FALSE(Active(Audio().playButton));
    headset.RunUntil([] { return true; });
    EXPECT_EQ(Label(Audio().audioTime).substr(0, 6), MediaTime::Format(source.Time(), 9.5));

    // A scrub that began while playing plays on from the new place.
    Drag(*Audio().audioTrack, 6.0f);
    EXPECT_NEAR(source.Time(), 6.0, 1e-6);
    EXPECT_TRUE(source.IsPlaying());

    ASSERT_TRUE(Audio().muteButton->Click());
    EXPECT_TRUE(source.Mute());
    EXPECT_FALSE(Active(Audio().muteButton));
    EXPECT_TRUE(Active(Audio().unmuteButton));

    // Played to its end, the pane shows play again.
    ASSERT_TRUE(headset.RunUntil([&] { return !source.IsPlaying(); }));
    EXPECT_TRUE(Active(Audio().playButton));
    EXPECT_FALSE(Active(Audio().pauseButton));
}

TEST_F(MediaPlayersTest, ACachedClipIsReadFromTheCacheAndTheCacheIsNotWritten) {
    // The model space leaves a download under its file id and the extension of its address.
    std::string error;
    ASSERT_TRUE(platformsim::EncodeTone({880.0, 3.0}, "mp3", cache / "F-1003.mp3", error)) << error;
    auto before = Listing(cache);

    Open("L-1003");
    engine::av::AudioSource& source = *Audio().audioPlayer;
    ASSERT_TRUE(headset.RunUntil([&] { return Audio().playButton->interactable; }));
    // The cached tone, not the platform's 9.5 s one.
    EXPECT_NEAR(source.Clip()->Length(), 3.0, 0.05);
    EXPECT_EQ(Audio().filePath, cache.string() + "/");
    EXPECT_EQ(RequestsTo("/orvel2-api/media/file/downloadUrl/F-1003").size(), 1u);
    EXPECT_TRUE(RequestsTo("/files/av/").empty());

    // A listing that is not cached downloads into memory; neither load wrote to the cache.
    Open("L-1008");
    ASSERT_TRUE(
        headset.RunUntil([&] { return source.Clip() && source.Clip()->name == NameOf("L-1008"); }));
    EXPECT_NEAR(source.Clip()->Length(), 75.0, 0.05);
    EXPECT_EQ(Label(Audio().audioTime), "00:00 / 01:15");
    EXPECT_EQ(RequestsTo("/files/av/F-1008.wav").size(), 1u);
    EXPECT_EQ(Listing(cache), before);
}

TEST_F(MediaPlayersTest, TheNewerOfTwoQuickAudioRequestsWins) {
    // The page's own request is held at the platform while a newer one is made.
    ASSERT_TRUE(simulator.StallNextUntilReleased("/orvel2-api/media/file/downloadUrl/F-1003"));
    Open("L-1003");
    ASSERT_TRUE(headset.RunUntil([&] { return simulator.StalledCount() == 1; }));
    Audio().PopulateAudio("F-1008", "newer");
    ASSERT_TRUE(simulator.ReleaseStalls());
    ASSERT_TRUE(headset.RunUntil([&] { return Audio().playButton->interactable; }));
    ASSERT_TRUE(headset.RunUntil([&] { return simulator.StalledCount() == 0; }));
    headset.RunUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(Audio().audioPlayer->Clip()->name, "newer");
    // The older request was stopped: its clip was never fetched.
    EXPECT_TRUE(RequestsTo("/files/av/F-1003.mp3").empty());
}

struct VideoCase {
    const char* listingId;
    const char* codec;
};

class VideoPaneTest : public MediaPlayersTest, public ::testing::WithParamInterface<VideoCase> {};

// Both codecs show their first frame paused, and play moves the frame index read from the
// picture.
TEST_P(VideoPaneTest, ShowsTheFirstFramePausedAndPlays) {
    Open(GetParam().listingId);
    engine::av::VideoPlayer& player = *Video().videoPlayer;
    ASSERT_TRUE(Video().loadingScreen->ActiveSelf());
    ASSERT_TRUE(
        headset.RunUntil([&] { return player.IsPrepared() && !Active(Video().loadingScreen); }));
    EXPECT_TRUE(headset.Log().Contains("Video URL Set", engine::LogLevel::Info));
    EXPECT_TRUE(headset.Log().Contains("Video Prepared", engine::LogLevel::Info));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(Video().videoImage->Enabled());
    ASSERT_EQ(Video().videoImage->texture, player.targetTexture);
    EXPECT_EQ(Video().videoImage->texture->Width(), 320);
    EXPECT_EQ(FrameCodeOf(*player.targetTexture), 0);
    EXPECT_EQ(player.Frame(), 0);
    EXPECT_EQ(Label(Video().videoTime), "00.000");
    EXPECT_TRUE(Video().playButton->interactable);
    EXPECT_NEAR(Video().videoTrack->MaxValue(), 9.0, 0.05);
    auto lookups = RequestsTo("/orvel2-api/media/file/downloadUrl/");
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0]["query"], "expires=3600");

    ASSERT_TRUE(Video().playButton->Click());
    ASSERT_TRUE(headset.RunUntil([&] { return FrameCodeOf(*player.targetTexture) >= 20; }));
    EXPECT_EQ(FrameCodeOf(*player.targetTexture), player.Frame());
    headset.RunUntil([] { return true; });
    EXPECT_EQ(Label(Video().videoTime),
              MediaTime::Format(Video().videoTrack->Value(), 9.0) + " / 09.000");
    // Nothing of the stream went to the cache.
    EXPECT_TRUE(std::filesystem::is_empty(cache));
}

INSTANTIATE_TEST_SUITE_P(Codecs, VideoPaneTest,
                         ::testing::Values(VideoCase{"L-1004", "mpeg4"},
                                           VideoCase{"L-1009", "h264"}),
                         [](const auto& info) { return std::string(info.param.codec); });

TEST_F(MediaPlayersTest, AStalledSeekTimesOutThenThePlayerCatchesUpAndEnds) {
    Open("L-1004");
    engine::av::VideoPlayer& player = *Video().videoPlayer;
    int ends = 0;
    player.loopPointReached.AddListener([&](engine::av::VideoPlayer&) { ++ends; });
    ASSERT_TRUE(
        headset.RunUntil([&] { return player.IsPrepared() && !Active(Video().loadingScreen); }));
    ASSERT_TRUE(Video().playButton->Click());
    ASSERT_TRUE(headset.RunUntil([&] { return player.Frame() >= 10; }));

    // The platform holds the stream's next range request: the seek cannot complete.
    ASSERT_TRUE(simulator.StallRangeRequestsUntilReleased("/files/av/"));
    Drag(*Video().videoTrack, 7.0f);
    EXPECT_TRUE(Video().scrubbing);
    EXPECT_TRUE(Active(Video().loadingScreen));
    EXPECT_FALSE(player.IsPlaying());
    ASSERT_TRUE(headset.RunUntil([&] {
        return headset.Log().Contains("Timed out waiting for video buffering.",
                                      engine::LogLevel::Info);
    }));
    EXPECT_FALSE(Video().scrubbing);
    EXPECT_FALSE(Active(Video().loadingScreen));
    // It was playing when the scrub began, so it plays on.
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(simulator.StalledCount(), 1);

    ASSERT_TRUE(simulator.ReleaseStalls());
    ASSERT_TRUE(headset.RunUntil([&] { return FrameCodeOf(*player.targetTexture) >= 175; }));
    EXPECT_EQ(FrameCodeOf(*player.targetTexture), player.Frame());

    // At the end the pane shows play; the play state stays as it was.
    ASSERT_TRUE(headset.RunUntil([&] { return ends == 1; }));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(Active(Video().playButton));
    EXPECT_FALSE(Active(Video().pauseButton));
    EXPECT_TRUE(Video().playing);
}

}  // namespace

namespace {

TEST_F(MediaPlayersTest, AVideoListingOpenedAfterAnAudioOneStreams) {
    Open("L-1003");
    ASSERT_TRUE(headset.RunUntil([&] { return Audio().playButton->interactable; }));
    ASSERT_TRUE(Audio().playButton->Click());
    UI_HubDetails_V2::instance->ShowListings();
    Open("L-1004");
    ASSERT_TRUE(headset.RunUntil(
        [&] { return Video().videoPlayer->IsPrepared() && !Active(Video().loadingScreen); }));
    EXPECT_EQ(FrameCodeOf(*Video().videoPlayer->targetTexture), 0);
    // The audio pane is hidden, and its clip no longer plays.
    EXPECT_FALSE(Active(Main().audioPlayer));
    EXPECT_FALSE(Audio().audioPlayer->IsPlaying());
}

}  // namespace

namespace {

// The video's tone reaches the audio output with the picture: never ahead of the playback time,
// nothing while paused, nothing while its track is muted, and it plays on after a seek.
TEST_F(MediaPlayersTest, AVideosSoundTrackPlaysWithThePicture) {
    Open("L-1004");
    engine::av::VideoPlayer& player = *Video().videoPlayer;
    ASSERT_TRUE(
        headset.RunUntil([&] { return player.IsPrepared() && !Active(Video().loadingScreen); }));
    EXPECT_EQ(player.AudioTrackCount(), 1);
    EXPECT_EQ(player.AudioFramesPlayed(), 0);
    // 48 kHz out; one decoded piece of the source may start just before the playback time.
    auto inStep = [&] {
        double played = static_cast<double>(player.AudioFramesPlayed()) / 48000.0;
        return played <= player.Time() + 0.05 && played >= player.Time() - 0.5;
    };

    ASSERT_TRUE(Video().playButton->Click());
    ASSERT_TRUE(headset.RunUntil([&] { return player.Frame() >= 40; }));
    EXPECT_GT(player.AudioFramesPlayed(), 0);
    EXPECT_TRUE(inStep()) << player.AudioFramesPlayed() << " at " << player.Time();

    player.Pause();
    std::int64_t paused = player.AudioFramesPlayed();
    double until = GameTime() + 0.3;
    ASSERT_TRUE(headset.RunUntil([&] { return GameTime() >= until; }));
    EXPECT_EQ(player.AudioFramesPlayed(), paused);

    player.SetDirectAudioMute(0, true);
    player.Play();
    std::int64_t frame = player.Frame();
    ASSERT_TRUE(headset.RunUntil([&] { return player.Frame() >= frame + 15; }));
    EXPECT_EQ(player.AudioFramesPlayed(), paused);

    // Back to the start: the sound follows the seek, not the samples queued before it.
    player.SetDirectAudioMute(0, false);
    player.SetTime(0.0);
    ASSERT_TRUE(headset.RunUntil([&] { return !player.IsSeeking(); }));
    std::int64_t beforeSeek = player.AudioFramesPlayed();
    ASSERT_TRUE(headset.RunUntil([&] { return player.Frame() >= 20; }));
    double played = static_cast<double>(player.AudioFramesPlayed() - beforeSeek) / 48000.0;
    EXPECT_GT(played, 0.0);
    EXPECT_LE(played, player.Time() + 0.05);
}

}  // namespace
