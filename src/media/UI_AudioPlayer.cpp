/*
 * Loads an audio clip into an AudioSource and runs the controls around it. PopulateAudio starts a
 * chain of routines that fetches the download address, checks the file type, prefers a cached file
 * and requests the clip; AudioPrepared then sets the slider range and labels. From there Update
 * copies the playback time to the slider, except during a scrub, when the slider leads and
 * ScrubAudio seeks the source. A pop-out runs from CreatePopoutAudio through PopOutAudio to
 * TakeOver, which shares the clip with the new window and rewinds the old pane.
 */
#include "src/media/UI_AudioPlayer.h"

#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/panels/UIManager.h"
#include "src/hub/requests/HubRequests.h"
#include "src/media/MediaTime.h"
#include "src/media/PopOutWindow.h"
#include "src/media/WindowCamera.h"

#include "engine/av/AudioClip.h"
#include "engine/av/AudioClipRequest.h"
#include "engine/av/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/net/HttpClient.h"
#include "engine/net/Url.h"
#include "engine/platform/AppFolders.h"
#include "engine/platform/FileCache.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <cmath>
#include <filesystem>

namespace {

void Show(const engine::Handle<engine::ui::Button>& button, bool shown) {
    if (button) button->Owner().SetActive(shown);
}

std::filesystem::path CacheFolder() {
    auto settings = engine::platform::Settings::Current();
    return engine::platform::AppFolders::FromSettings(*settings).CacheFolder();
}

}  // namespace

void UI_AudioPlayer::PopulateAudio(const std::string& audioId, const std::string& audioName) {
    if (audioPlayer) {
        // The old clip goes before the new load starts, so a failed load leaves the pane empty
        // rather than playing the previous file. Without a clip, Update also locks the slider.
        audioPlayer->SetClip(nullptr);
        audioPlayer->playOnAwake = false;
    }
    // Stopping the older load aborts its requests, so its clip can never arrive after ours. The
    // load outlives a hidden pane (a spawn closes the hub): the clip is there when it shows again.
    loading.Start(*this, LoadAudioFile(audioId, audioName),
                  engine::RoutineLifetime::UntilDestroyed);
}

// The strings are taken by value because the routine outlives the call that started it.
engine::Routine<> UI_AudioPlayer::LoadAudioFile(std::string audioId, std::string assetName) {
    std::optional<std::string> link = co_await FetchAudioUrlAsync(
        HubRequests::MediaDownloadUrl(audioId, HubRequests::DownloadExpiry::OneHour));
    if (!link || link->empty()) co_return;
    std::optional<engine::net::HttpUrl> address = engine::net::ParseHttpUrl(*link);
    if (!address || address->scheme != "https") {
        engine::log::Error("The audio file's download address is not https; it is not fetched");
        co_return;
    }
    co_await LoadAudioAsync(std::move(audioId), std::move(assetName), std::move(*link));
}

engine::Routine<std::optional<std::string>> UI_AudioPlayer::FetchAudioUrlAsync(
    std::optional<std::string> url) {
    // The lookup logs "WebRequest Error: " or "JSON Parse Error: " itself.
    co_return co_await HubRequests::DownloadUrl(std::move(url));
}

engine::Routine<> UI_AudioPlayer::LoadAudioAsync(std::string modelId, std::string modelName,
                                                 std::string cloudLink) {
    // The type comes from the link even when the bytes are later read from the cache, which is why
    // a link is needed in both cases.
    std::string fileType = UI_HubListings_V2::GetAudioFileType(cloudLink);
    if (fileType == "NULL") co_return HandleModelLoadError();
    std::string address = cloudLink;
    std::optional<std::string> path = GetFilePath(modelId);
    // A link or anything but a plain file in the cache's place counts as absent.
    if (path && engine::platform::FileCache::IsUsableEntry(*path)) address = "file:///" + *path;
    // Routines resume on the main thread: the outcome applies right after the wait.
    bool loaded = co_await DownloadFileAsync(std::move(address), std::move(modelName), fileType);
    if (loaded) {
        EnableControls(true);
    } else {
        HandleModelLoadError();
    }
}

std::optional<std::string> UI_AudioPlayer::GetFilePath(const std::string& modelID) {
    std::filesystem::path folder = CacheFolder();
    // Set before the lookup, so the field holds the folder even when the id is refused.
    filePath = folder.string() + "/";
    // The id names a file only when the model space's check lets it.
    auto lookup = engine::platform::FileCache::Lookup(folder, modelID);
    if (!lookup) return std::nullopt;
    // The extension comes from the lookup: folder "cache", id "a1" and extension ".mp3" give
    // "cache/a1.mp3".
    return filePath + modelID + lookup.Value().extension;
}

engine::Routine<bool> UI_AudioPlayer::DownloadFileAsync(std::string url, std::string modelName,
                                                        std::string fileType) {
    // "file:///" reads only files of the app's own cache.
    engine::av::AudioClipRequest request(engine::net::HttpClient::Shared(), url,
                                         GetAudioType(fileType), CacheFolder());
    co_await request;
    const auto& clip = request.Clip();
    if (!clip) {
        engine::log::Error(clip.ErrorText() + " : ");
        co_return false;
    }
    // PopOutAudio later reads this name for the window's title, so the clip must carry it.
    clip.Value()->name = modelName;
    // Must come before AudioPrepared, which reads the length from the source's clip.
    if (audioPlayer) audioPlayer->SetClip(clip.Value());
    AudioPrepared();
    co_return true;
}

// The match is exact, with the dot and in lower case: ".mp3" gives Mpeg, while "mp3" gives
// Unknown.
engine::av::AudioType UI_AudioPlayer::GetAudioType(const std::string& fileType) {
    if (fileType == ".mp3") return engine::av::AudioType::Mpeg;
    if (fileType == ".wav") return engine::av::AudioType::Wav;
    return engine::av::AudioType::Unknown;
}

void UI_AudioPlayer::AudioPrepared() {
    engine::log::Info("Audio Prepared");
    if (!audioPlayer || !audioPlayer->Clip()) return;
    double length = audioPlayer->Clip()->Length();
    // The slider counts in seconds, so its value can be used directly as a playback time; a 90 s
    // clip gives a maximum of 90.
    if (audioTrack) audioTrack->SetMaxValue(static_cast<float>(length));
    // At the start a 90 s clip reads "00:00 / 01:30" and a 4.5 s clip "00.000 / 04.500".
    if (audioTime) audioTime->text = SetTime(audioPlayer->Time()) + " / " + SetTime(length);
    EnableControls(true);
}

// Covers the four buttons only; the slider's state is set by Update on each frame.
void UI_AudioPlayer::EnableControls(bool state) {
    for (auto* button : {&playButton, &pauseButton, &muteButton, &unmuteButton}) {
        if (*button) (*button)->interactable = state;
    }
}

void UI_AudioPlayer::HandleModelLoadError() {
    engine::log::Error("Could not load file.");
}

std::string UI_AudioPlayer::SetTime(double seconds) const {
    // Without a clip the length is 0, which selects the short form, so 0 seconds reads "00.000".
    double length = audioPlayer && audioPlayer->Clip() ? audioPlayer->Clip()->Length() : 0.0;
    return MediaTime::Format(seconds, length);
}

void UI_AudioPlayer::ShowBubble(bool shown) {
    if (audioSeekTime && audioSeekTime->Owner().Parent())
        audioSeekTime->Owner().Parent()->SetActive(shown);
}

void UI_AudioPlayer::ShowLabels(double seconds) {
    double length = audioPlayer && audioPlayer->Clip() ? audioPlayer->Clip()->Length() : 0.0;
    if (audioTime) audioTime->text = SetTime(seconds) + " / " + SetTime(length);
}

void UI_AudioPlayer::Start() {
    ShowBubble(false);
    if (isPopoutWindow) WindowCamera::UseMainCamera(audioPlayerCanvas.Get());
}

void UI_AudioPlayer::OnEnable() {
    ShowBubble(false);
    if (audioPlayer) {
        // The listener holds a handle rather than a bare pointer, so an end event that comes after
        // this component is gone does nothing.
        engine::Handle<UI_AudioPlayer> self(this);
        doneListener = audioPlayer->onEnd.Subscribe([self](engine::av::AudioSource& source) {
            if (self) self->AudioDone(source);
        });
    }
}

void UI_AudioPlayer::OnDisable() {
    ShowBubble(false);
    Show(playButton, true);
    Show(pauseButton, false);
    doneListener.Reset();
}

void UI_AudioPlayer::Update() {
    bool hasClip = audioPlayer && audioPlayer->Clip();
    if (audioTrack) audioTrack->interactable = hasClip;
    if (!hasClip || !audioTrack) return;
    // The slider is only read here during a scrub; writing the playback time to it would pull the
    // knob away from the user.
    if (scrubbing) {
        ShowLabels(audioTrack->Value());
        if (audioSeekTime) audioSeekTime->text = SetTime(audioTrack->Value());
    } else if (audioPlayer->IsPlaying()) {
        // Set without notifying, so that playback progress is not reported as a move by the user.
        audioTrack->SetValueWithoutNotify(static_cast<float>(audioPlayer->Time()));
        ShowLabels(audioTrack->Value());
    }
}

void UI_AudioPlayer::PlayAudio() {
    Show(playButton, false);
    Show(pauseButton, true);
    if (audioPlayer) audioPlayer->Play();
}

void UI_AudioPlayer::PauseAudio() {
    Show(playButton, true);
    Show(pauseButton, false);
    if (audioPlayer) audioPlayer->Pause();
}

void UI_AudioPlayer::ToggleMute(bool mute) {
    Show(muteButton, !mute);
    Show(unmuteButton, mute);
    if (audioPlayer) audioPlayer->SetMute(mute);
}

// Once the source is stopped, Update no longer writes the slider, so it and the labels keep the
// last values shown.
void UI_AudioPlayer::AudioDone(engine::av::AudioSource& source) {
    source.Stop();
    Show(playButton, true);
    Show(pauseButton, false);
}

void UI_AudioPlayer::BeginScrub() {
    // Read before PauseAudio, which would make the answer false and keep EndScrub from resuming.
    playing = audioPlayer && audioPlayer->IsPlaying();
    scrubbing = true;
    PauseAudio();
    ShowBubble(true);
}

void UI_AudioPlayer::ScrubAudio() {
    // Slider changes outside a drag are ignored, such as the value TakeOver sets.
    if (!scrubbing || !audioPlayer || !audioTrack) return;
    double value = audioTrack->Value();
    // With the source at 12.0 s, a slider at 12.004 is ignored and one at 12.5 seeks.
    if (std::fabs(audioPlayer->Time() - value) < SCRUB_THRESHOLD) return;
    audioPlayer->SetTime(value);
    if (audioSeekTime) audioSeekTime->text = SetTime(value);
}

// Does no seek of its own: playback resumes from the last position ScrubAudio set.
void UI_AudioPlayer::EndScrub() {
    ShowBubble(false);
    scrubbing = false;
    if (playing) PlayAudio();
}

void UI_AudioPlayer::CreatePopoutAudio(UI_AudioPlayer& audioPlayerOld) {
    ++popoutCount;
    // The window is named after the clip, and has nothing to play without one.
    if (!audioPlayerOld.audioPlayer || !audioPlayerOld.audioPlayer->Clip()) {
        engine::log::Info("The audio has not arrived yet; there is nothing to pop out");
        return;
    }
    if (!PopOutWindow::Available("audio")) return;
    (void)PopOutAudio(&audioPlayerOld);
}

// Takes a handle because the old pane can be destroyed while the window is being made; it is
// tested again after the wait.
engine::Task<> UI_AudioPlayer::PopOutAudio(engine::Handle<UI_AudioPlayer> audioPlayerOld) {
    engine::Handle<engine::SceneObject> window =
        co_await UIManager::instance().LaunchUI(PopOutWindow::AUDIO_TEMPLATE, true);
    if (!window) co_return;
    auto* player = window->GetComponent<UI_AudioPlayer>();
    // The pane (or its clip) went while the window was made: a window with nothing to play
    // would have no name and no row, so it goes too.
    if (player == nullptr || !player->audioPlayer || !audioPlayerOld ||
        !audioPlayerOld->audioPlayer || !audioPlayerOld->audioPlayer->Clip()) {
        UIManager::instance().DestroyUI(window.Get());
        co_return;
    }
    // The window shares the pane's clip, so it takes that clip's name.
    std::string name = audioPlayerOld->audioPlayer->Clip()->name;
    // On false the window is already destroyed and `player` with it, so nothing below may run.
    if (!PopOutWindow::Register(*window, PopOutWindow::Kind::AUDIO, name)) co_return;
    player->TakeOver(*audioPlayerOld);
    PopOutWindow::Complete(*window, name);
}

// Both sources and the old clip must exist; PopOutAudio checks this before the call.
void UI_AudioPlayer::TakeOver(UI_AudioPlayer& old) {
    engine::av::AudioSource& source = *old.audioPlayer;
    // The same clip object, not a copy.
    audioPlayer->SetClip(source.Clip());
    // Follows SetClip so that the position applies to the shared clip.
    audioPlayer->SetTime(source.Time());
    // Goes through ToggleMute so that the window's mute buttons match the source.
    ToggleMute(source.Mute());
    if (audioTrack && old.audioTrack) {
        // The range first: set into the template's range the value would be cut short.
        audioTrack->SetMaxValue(old.audioTrack->MaxValue());
        audioTrack->SetValue(old.audioTrack->Value());
    }
    // A shared clip does not pass through AudioPrepared, so the range, buttons and labels are set
    // up here instead.
    EnableControls(true);
    ShowLabels(audioPlayer->Time());
    // The old source's state must be read before the next line pauses it.
    if (source.IsPlaying()) PlayAudio();
    old.PauseAudio();
    source.SetTime(0.0);
    // The pane shows where it now stands.
    if (old.audioTrack) old.audioTrack->SetValueWithoutNotify(0.0f);
    // The old pane is paused now, so Update would not refresh its slider or labels after the
    // rewind.
    old.ShowLabels(0.0);
}
