/*
 * Drives one video pane: a request turns a file id into an https address, the player prepares it,
 * and the prepared event fills the slider, picture and buttons. PopulateVideo leads through
 * GetVideo to SetVideo; the buttons stay disabled until VideoPrepared. `playing` holds the wanted
 * play state and can differ from the player's own during a seek, where BeginScrub, ScrubVideo and
 * EndScrub come in that order. Update refreshes slider and labels each frame, with `scrubbing`
 * deciding whether the slider or the player leads. A pop-out is a second pane that prepares the
 * same address itself.
 */
#include "src/media/UI_VideoPlayer.h"

#include "src/hub/panels/UIManager.h"
#include "src/hub/requests/HubRequests.h"
#include "src/media/MediaTime.h"
#include "src/media/PopOutWindow.h"
#include "src/media/ResizableWindow.h"
#include "src/media/WindowCamera.h"

#include "engine/av/Texture.h"
#include "engine/av/VideoPlayer.h"
#include "engine/core/Log.h"
#include "engine/core/Result.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/net/HttpResponse.h"
#include "engine/net/Url.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

void Show(const engine::Handle<engine::ui::Button>& button, bool shown) {
    if (button) button->Owner().SetActive(shown);
}

void Show(const engine::Handle<engine::SceneObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

// The "downloadUrl" member of the answer, or why it cannot be read.
engine::Result<std::string> ReadDownloadUrl(const std::string& body) {
    // With exceptions switched off, malformed text gives a discarded value instead of a throw, so
    // it must be tested before use.
    nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return engine::Failure("The answer is not a JSON object.");
    auto found = parsed.find("downloadUrl");
    if (found == parsed.end() || !found->is_string())
        return engine::Failure("The answer has no \"downloadUrl\" text.");
    return found->get<std::string>();
}

// A slider's value to 7 significant digits, as a decimal number would hold it.
double DecimalValue(float value) {
    char rounded[32];
    // Widening alone would keep the float's error: 12.3f becomes 12.3000001907..., while printing
    // it gives "12.3", which reads back as the double 12.3.
    std::snprintf(rounded, sizeof rounded, "%.7g", static_cast<double>(value));
    return std::strtod(rounded, nullptr);
}

}  // namespace

void UI_VideoPlayer::SetActive(bool value) {
    if (videoPlayer) videoPlayer->Owner().SetActive(value);
    Owner().SetActive(value);
}

void UI_VideoPlayer::PopulateVideo(const std::string& videoId, const std::string& videoName) {
    ClearOutRenderTexture(videoImage ? videoImage->texture.get() : nullptr);
    videoTitle = videoName;
    // The picture stays off until VideoPrepared turns it on again, so the cleared texture is not
    // shown meanwhile.
    if (videoImage) videoImage->SetEnabled(false);
    if (videoPlayer) {
        // The older listing's video stops; its stream goes when the new address is set.
        videoPlayer->Pause();
        videoPlayer->SetFrame(0);
    }
    if (videoTrack) videoTrack->SetValueWithoutNotify(0.0f);
    Show(loadingScreen, true);
    // The address still arrives while the pane is hidden (a spawn closes the hub); the stream
    // prepares once the pane, and its player, are shown again.
    fetching.Start(*this, GetVideo(videoId), engine::RoutineLifetime::UntilDestroyed);
}

// Takes the id by value: the routine outlives the call that started it, and a reference could
// dangle across the wait.
engine::Routine<> UI_VideoPlayer::GetVideo(std::string videoId) {
    engine::net::HttpResponse answer = co_await HubRequests::Send(
        HubRequests::MediaDownloadUrl(videoId, HubRequests::DownloadExpiry::OneHour));
    if (!answer.Succeeded()) {
        HubRequests::LogStandardFailure(answer);
        co_return;
    }
    engine::Result<std::string> link = ReadDownloadUrl(answer.text);
    if (!link) {
        engine::log::Error(link.ErrorText() + " NO BINARY");
        co_return;
    }
    std::optional<engine::net::HttpUrl> address = engine::net::ParseHttpUrl(*link);
    // An address that cannot be parsed ends here too, before SetVideo, so the player keeps the
    // address it had.
    if (!address || address->scheme != "https") {
        engine::log::Error("The video's download address is not https; it is not streamed");
        co_return;
    }
    SetVideo(*link, false);
}

void UI_VideoPlayer::SetVideo(const std::string& path, bool autoplay) {
    EnableVideoControls(false);
    // Kept for VideoPrepared, which runs only after the preparation begun below has completed.
    playWhenReady = autoplay;
    if (!videoPlayer) return;
    videoPlayer->SetUrl(path);
    engine::log::Info("Video URL Set");
    videoPlayer->Prepare();
}

void UI_VideoPlayer::VideoPrepared(engine::av::VideoPlayer& source) {
    engine::log::Info("Video Prepared");
    if (!videoPlayer) return;
    if (videoTrack) videoTrack->SetMaxValue(static_cast<float>(videoPlayer->Length()));
    // A pop-out starts at the position TakeOver stored, say 12.3; without one the player's own
    // time stands. The stored value is then dropped so that the next stream does not start there.
    videoPlayer->SetTime(startTime.value_or(source.Time()));
    startTime.reset();
    if (videoTime) videoTime->text = SetTime(videoPlayer->Time());
    if (videoImage) {
        videoImage->SetEnabled(true);
        // Assigned again here because a player without a preset texture makes its own, which the
        // image could not have had earlier.
        videoImage->texture = videoPlayer->targetTexture;
    }
    videoPlayer->StepForward();
    // Play followed by pause leaves the player paused, `playing` false and the play button
    // showing; only `playWhenReady` starts it for good.
    PlayVideo();
    PauseVideo();
    EnableVideoControls(true);
    Show(loadingScreen, false);
    if (playWhenReady) PlayVideo();
}

void UI_VideoPlayer::VideoDone(engine::av::VideoPlayer& source) {
    source.Stop();
    Show(playButton, true);
    Show(pauseButton, false);
}

void UI_VideoPlayer::PlayVideo() {
    if (videoPlayer) videoPlayer->Play();
    playing = true;
    Show(playButton, false);
    Show(pauseButton, true);
    // The slider's hold comes from PauseVideo, which clears `updateSlider`; this routine sets it
    // again after 0.4 s. Until then Update leaves the slider where it is, even though the video
    // runs.
    StartRoutine(PauseSeekBar());
}

engine::Routine<> UI_VideoPlayer::PauseSeekBar() {
    co_await engine::WaitForSeconds{SLIDER_RESUME_SECONDS};
    updateSlider = true;
}

void UI_VideoPlayer::PauseVideo() {
    if (videoPlayer) videoPlayer->Pause();
    playing = false;
    updateSlider = false;
    Show(playButton, true);
    Show(pauseButton, false);
}

// Sets the given state rather than flipping it, so repeating a call changes nothing. Only audio
// track 0 is affected, and the button shown is the one that leads to the other state.
void UI_VideoPlayer::ToggleMute(bool mute) {
    if (videoPlayer) videoPlayer->SetDirectAudioMute(0, mute);
    Show(muteButton, !mute);
    Show(unmuteButton, mute);
}

// Changes only whether the buttons react, not which are visible. The slider is left out because
// Update sets it each frame from the player's prepared state.
void UI_VideoPlayer::EnableVideoControls(bool state) {
    for (auto* button : {&playButton, &pauseButton, &muteButton, &unmuteButton}) {
        if (*button) (*button)->interactable = state;
    }
}

void UI_VideoPlayer::ClearOutRenderTexture(engine::av::Texture* renderTexture) {
    if (renderTexture != nullptr) renderTexture->Clear();
}

// Formats a position and moves nothing. The video's length goes along to the formatter, or 0 when
// there is no player.
std::string UI_VideoPlayer::SetTime(double seconds) const {
    return MediaTime::Format(seconds, videoPlayer ? videoPlayer->Length() : 0.0);
}

// Switches the label's parent, so whatever surrounds the text appears and disappears with it.
void UI_VideoPlayer::ShowBubble(bool shown) {
    if (videoSeekTime && videoSeekTime->Owner().Parent())
        videoSeekTime->Owner().Parent()->SetActive(shown);
}

void UI_VideoPlayer::BeginScrub() {
    bool wasPlaying = videoPlayer && videoPlayer->IsPlaying();
    if (buffering.IsRunning()) {
        // A scrub during the previous one's wait: that wait ends here, and the play state it
        // noted (the player is paused by now) is the one to restore.
        buffering.Stop();
        wasPlaying = playing;
    }
    scrubbing = true;
    PauseVideo();
    // Must follow PauseVideo, which has just set `playing` to false. The flag now remembers
    // whether to resume: grabbing the slider of a running video leaves it true although the player
    // is paused.
    playing = wasPlaying;
    ShowBubble(true);
    if (videoSeekTime && videoTrack) videoSeekTime->text = SetTime(videoTrack->Value());
}

void UI_VideoPlayer::ScrubVideo() {
    if (!scrubbing || !videoPlayer || !videoTrack) return;
    double value = DecimalValue(videoTrack->Value());
    // Skips seeks too small to matter: with the player at 12.3, a slider at 12.305 does nothing,
    // while 12.32 seeks.
    if (std::fabs(videoPlayer->Time() - value) < SCRUB_THRESHOLD) return;
    videoPlayer->SetTime(value);
    if (videoSeekTime) videoSeekTime->text = SetTime(value);
}

// `scrubbing` stays true until the wait ends, so Update does not pull the slider back to the
// player's old position.
void UI_VideoPlayer::EndScrub() {
    buffering.Start(*this,
                    WaitForBuffering(videoTrack ? videoTrack->Value() : 0.0f, BUFFERING_TIMEOUT));
}

engine::Routine<> UI_VideoPlayer::WaitForBuffering(float newTime, float timeout) {
    if (videoSeekTime) videoSeekTime->text.clear();
    Show(loadingScreen, true);
    ShowBubble(false);
    double start = GetWorld().Time().time;
    while (true) {
        // Both sides are compared as floats, since the target came from the slider; a double 12.3
        // and the float 12.3 then differ by 0.
        bool settled = videoPlayer && videoPlayer->IsPrepared() &&
                       std::fabs(static_cast<float>(videoPlayer->Time()) - newTime) <=
                           static_cast<float>(SCRUB_THRESHOLD);
        if (settled) break;
        // Giving up is not an error: the code after the loop still ends the scrub and restores the
        // play state.
        if (GetWorld().Time().time - start > timeout) {
            engine::log::Info("Timed out waiting for video buffering.");
            break;
        }
        co_await engine::NextFrame{};
    }
    scrubbing = false;
    // Read before PlayVideo, which sets `playing` to true. A video that was paused before the
    // scrub is played and paused again at once, ending with the play button showing.
    bool resume = playing;
    PlayVideo();
    if (!resume) PauseVideo();
    Show(loadingScreen, false);
}

void UI_VideoPlayer::Start() {
    ShowBubble(false);
    Show(loadingScreen, false);
    if (videoPlayer) videoPlayer->waitForFirstFrame = true;
    if (!isPopoutWindow) return;
    WindowCamera::UseMainCamera(videoPlayerCanvas.Get());
    WindowCamera::UseMainCamera(scalerCanvas.Get());
    if (videoPlayerCanvas)
        videoPlayerRectTransform = videoPlayerCanvas->GetComponent<engine::ui::RectTransform>();
    if (scalerCanvas) scalerRectTransform = scalerCanvas->GetComponent<engine::ui::RectTransform>();
    if (scaleHandle) {
        // The resize origin is taken once, before any drag moves the handle; ScaleVideo passes it
        // to every step. A handle at y 600 gives a start height of 600 - 115 = 485.
        scaleHandleXStart = scaleHandle->AnchoredPosition().x + ResizableWindow::WIDTH_MARGIN;
        scaleHandleYStart = scaleHandle->AnchoredPosition().y + HEIGHT_OFFSET;
    }
}

void UI_VideoPlayer::OnEnable() {
    if (!videoPlayer) return;
    // The listeners hold a handle instead of `this` and test it on each event, so they do not rely
    // on the pane still existing.
    engine::Handle<UI_VideoPlayer> self(this);
    preparedListener =
        videoPlayer->prepareCompleted.Subscribe([self](engine::av::VideoPlayer& source) {
            if (self) self->VideoPrepared(source);
        });
    doneListener = videoPlayer->loopPointReached.Subscribe([self](engine::av::VideoPlayer& source) {
        if (self) self->VideoDone(source);
    });
}

void UI_VideoPlayer::OnDisable() {
    preparedListener.Reset();
    doneListener.Reset();
    ClearOutRenderTexture(videoImage ? videoImage->texture.get() : nullptr);
}

void UI_VideoPlayer::Update() {
    bool prepared = videoPlayer && videoPlayer->IsPrepared();
    if (videoTrack) videoTrack->interactable = prepared;
    if (videoTrack && videoPlayer) {
        double length = videoPlayer->Length();
        if (scrubbing) {
            if (videoTime) videoTime->text = SetTime(videoTrack->Value()) + " / " + SetTime(length);
            if (videoSeekTime) videoSeekTime->text = SetTime(videoTrack->Value());
        } else if (videoPlayer->IsPlaying()) {
            if (updateSlider)
                videoTrack->SetValueWithoutNotify(static_cast<float>(videoPlayer->Time()));
            if (videoTime) videoTime->text = SetTime(videoTrack->Value()) + " / " + SetTime(length);
        }
    }
    if (currentlyScaling) ScaleVideo();
}

// Built afresh from the current handles on each call; it carries raw pointers and is meant for
// immediate use, not for keeping.
ResizableWindow UI_VideoPlayer::Window() const {
    return {videoPlayerRectTransform.Get(), scalerRectTransform.Get(), scaleHandle.Get(),
            scaleHandleDummy.Get(), scaleGrabable.Get()};
}

void UI_VideoPlayer::ToggleScaling() {
    // A flip, so the grab's start and end must each call it exactly once.
    currentlyScaling = !currentlyScaling;
}

void UI_VideoPlayer::ResetScaleGrabber() {
    Window().ResetGrabber();
}

void UI_VideoPlayer::ScaleVideo() {
    Window().Scale(scaleHandleXStart, scaleHandleYStart);
}

void UI_VideoPlayer::CreatePopoutVideo(UI_VideoPlayer& vpOld) {
    ++popoutCount;
    // Noted now because the window is made later, when the pane may have been played or paused.
    bool wasPlaying = vpOld.playing;
    if (!vpOld.videoPlayer || vpOld.videoPlayer->Url().empty()) {
        engine::log::Info("The video has no address yet; there is nothing to pop out");
        return;
    }
    if (!PopOutWindow::Available("video")) return;
    (void)PopOutVideo(&vpOld, this, wasPlaying);
}

// Static and given handles, because either pane may be gone when the wait ends; both are tested
// again before use.
engine::Task<> UI_VideoPlayer::PopOutVideo(engine::Handle<UI_VideoPlayer> vpOld,
                                           engine::Handle<UI_VideoPlayer> titled, bool playing) {
    engine::Handle<engine::SceneObject> window =
        co_await UIManager::instance().LaunchUI(PopOutWindow::VIDEO_TEMPLATE, true);
    if (!window) co_return;
    auto* player = window->GetComponent<UI_VideoPlayer>();
    // The pane went while the window was made: a window with no stream would have no row.
    if (player == nullptr || !player->videoPlayer || !vpOld || !vpOld->videoPlayer ||
        vpOld->videoPlayer->Url().empty()) {
        UIManager::instance().DestroyUI(window.Get());
        co_return;
    }
    std::string name = titled ? titled->videoTitle : vpOld->videoTitle;
    // Registration comes before TakeOver, so when it fails the old pane has not been paused or
    // rewound.
    if (!PopOutWindow::Register(*window, PopOutWindow::Kind::VIDEO, name)) co_return;
    player->TakeOver(*vpOld, playing);
    player->videoTitle = name;
    PopOutWindow::Complete(*window, name);
}

// Both panes must have a player, which PopOutVideo has checked. `autoplay` comes as an argument,
// independent of `old.playing`, which PauseVideo clears below.
void UI_VideoPlayer::TakeOver(UI_VideoPlayer& old, bool autoplay) {
    engine::av::VideoPlayer& source = *old.videoPlayer;
    SetVideo(source.Url(), autoplay);
    // A picture of its own, made like the template's, so the pane and the window never share a
    // frame. Without one the player makes its own at the video's size.
    if (const std::shared_ptr<engine::av::Texture>& current = videoPlayer->targetTexture) {
        auto texture = std::make_shared<engine::av::Texture>(current->Width(), current->Height());
        videoPlayer->targetTexture = texture;
        if (videoImage) videoImage->texture = texture;
    }
    if (old.videoTrack) startTime = DecimalValue(old.videoTrack->Value());
    ToggleMute(source.GetDirectAudioMute(0));
    if (videoTrack && old.videoTrack) {
        // The range first: set into the template's range the value would be cut short; the
        // preparation sets the stream's own length.
        videoTrack->SetMaxValue(old.videoTrack->MaxValue());
        videoTrack->SetValue(old.videoTrack->Value());
    }
    old.PauseVideo();
    source.SetTime(0.0);
    // The pane shows where it now stands.
    if (old.videoTrack) old.videoTrack->SetValueWithoutNotify(0.0f);
    if (old.videoTime)
        old.videoTime->text = old.SetTime(0.0) + " / " + old.SetTime(source.Length());
}
