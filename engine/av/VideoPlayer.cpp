/*
 * Plays a streamed video from the per-frame Update: the reader feeds the decoder, whose frames are
 * popped one at a time into the target texture, while sound is taken up to the playback time.
 * Update works in stages and goes no further than the first one still waiting: opening, first
 * picture, seek, owed steps, then the clock. SetTime only records a seek, which a later Update
 * completes. Listeners run inside Update and may call back into the player, so its fields are set
 * before each event.
 */
#include "engine/av/VideoPlayer.h"

#include "engine/av/AudioOutput.h"
#include "engine/av/HttpRangeReader.h"
#include "engine/av/Texture.h"
#include "engine/av/VideoDecoder.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/net/HttpClient.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine::av {

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::SetUrl(std::string address) {
    Reset();
    url = std::move(address);
}

// Mutes, the target texture and the count of played audio frames survive, and Play must be called
// again after a new address.
void VideoPlayer::Reset() {
    // The decoder's end aborts the stream's request and waits for its thread.
    decoder.reset();
    reader.reset();
    audio.reset();
    prepared = false;
    opened = false;
    playing = false;
    pendingSteps = 0;
    seek.reset();
    time = 0.0;
    shownTime = 0.0;
    frame = -1;
    length = 0.0;
    frameRate = 0.0;
}

void VideoPlayer::Prepare() {
    if (decoder || url.empty()) return;
    reader = std::make_shared<HttpRangeReader>(client ? *client : net::HttpClient::Shared(), url);
    decoder = std::make_unique<VideoDecoder>(reader);
    audio = AudioOutput::Create();
}

void VideoPlayer::Play() {
    if (!decoder) Prepare();
    playing = true;
}

void VideoPlayer::Pause() {
    playing = false;
    if (audio) audio->Stop();
}

void VideoPlayer::Stop() {
    Pause();
    if (prepared) SetTime(0.0);
}

void VideoPlayer::StepForward() {
    // A seek under way shows its target's frame when it completes; that is the step.
    if (!prepared || seek) return;
    // With nothing decoded yet the step is owed, and Update pays it when a frame arrives.
    if (!ShowNext()) ++pendingSteps;
}

void VideoPlayer::SetTime(double seconds) {
    if (!prepared) return;
    double target = std::clamp(seconds, 0.0, length);
    // Before the first picture the queue already starts where the player stands.
    if (!seek && frame < 0 && target == time) return;
    // A newer target replaces one still pending, and steps owed from the old position no longer
    // apply.
    seek = target;
    pendingSteps = 0;
    decoder->Seek(target);
    if (audio) audio->Stop();
}

void VideoPlayer::SetFrame(std::int64_t index) {
    if (!prepared || frameRate <= 0.0) return;
    SetTime(static_cast<double>(index) / frameRate);
}

void VideoPlayer::SetDirectAudioMute(std::uint16_t track, bool mute) {
    if (track >= mutes.size()) mutes.resize(track + 1u, false);
    mutes[track] = mute;
}

bool VideoPlayer::GetDirectAudioMute(std::uint16_t track) const {
    return track < mutes.size() && mutes[track];
}

int VideoPlayer::StreamRequestCount() const {
    return reader ? reader->RequestCount() : 0;
}

void VideoPlayer::Show(DecodedFrame shown) {
    if (!targetTexture) targetTexture = std::make_shared<Texture>(shown.width, shown.height);
    decoder->Recycle(targetTexture->SetPixels(shown.width, shown.height, std::move(shown.rgba)));
    time = shown.time;
    // Stays at the picture's own timestamp while Update moves time on past it.
    shownTime = shown.time;
    frame = shown.index;
}

void VideoPlayer::PlayAudio() {
    std::vector<float> samples = decoder->TakeAudioBefore(time);
    // The samples are already taken from the decoder here, so sound does not pile up while muted.
    if (samples.empty() || GetDirectAudioMute(0)) return;
    audio->Write(samples, VideoDecoder::AUDIO_RATE, VideoDecoder::AUDIO_CHANNELS);
    audioFramesPlayed += static_cast<std::int64_t>(samples.size()) / VideoDecoder::AUDIO_CHANNELS;
}

bool VideoPlayer::ShowNext() {
    std::optional<DecodedFrame> next = decoder->PopFrame();
    if (!next) return false;
    Show(std::move(*next));
    return true;
}

void VideoPlayer::Update() {
    if (!decoder) return;
    if (!opened) {
        std::optional<Result<VideoInfo>> state = decoder->Opened();
        if (!state) return;
        if (!*state) {
            log::Warning("The video cannot be played: " + state->ErrorText());
            decoder.reset();
            reader.reset();
            return;
        }
        opened = true;
        length = (*state)->length;
        frameRate = (*state)->frameRate;
        // Only ever grows the list, so a mute set before opening is kept.
        mutes.resize(std::max<std::size_t>(mutes.size(), (*state)->audioTracks), false);
    }
    if (std::optional<std::string> error = decoder->DecodeError()) {
        // The frames already decoded are dropped with the stream: nothing plays on.
        log::Warning("The video cannot be played on: " + *error);
        decoder.reset();
        reader.reset();
        playing = false;
        if (audio) audio->Stop();
        return;
    }
    if (!prepared) {
        // Ready once the first picture can be shown.
        if (decoder->PeekFrame() == nullptr) return;
        prepared = true;
        prepareCompleted.Invoke(*this);
        // A listener may have called SetUrl, which drops the decoder used below.
        if (!decoder) return;
    }
    if (seek) {
        const DecodedFrame* arrived = decoder->PeekFrame();
        if (arrived == nullptr && !decoder->EndReached()) return;
        double target = *seek;
        // Cleared before the event, so that a listener can start another seek.
        seek.reset();
        if (arrived != nullptr) ShowNext();
        // Showing the frame set time to its timestamp; the requested position wins, so a seek to
        // 2.01 that shows a frame stamped 2.0 reads 2.01.
        time = target;
        seekCompleted.Invoke(*this);
        return;
    }
    while (pendingSteps > 0 && ShowNext()) --pendingSteps;
    if (!playing) return;
    if (frame < 0) {
        // The first picture comes before the clock moves.
        if (!ShowNext() && waitForFirstFrame) return;
        if (frame >= 0) return;
    }
    double clock = time + GetWorld().Time().deltaTime;
    bool shownAny = false;
    // Takes every due frame and leaves the last in the texture: with the clock at 1.10, frames at
    // 1.04 and 1.08 are taken and 1.12 waits.
    while (const DecodedFrame* next = decoder->PeekFrame()) {
        if (next->time > clock + 1e-9) break;
        ShowNext();
        shownAny = true;
    }
    if (decoder->PeekFrame() != nullptr || shownAny) {
        time = std::max(time, std::min(clock, length));
        PlayAudio();
        return;
    }
    if (!decoder->EndReached()) {
        // The stream is behind: the clock waits at the end of the shown frame.
        double frameEnd = frameRate > 0.0 ? shownTime + 1.0 / frameRate : shownTime;
        // At 25 frames a second a picture stamped 2.0 holds the clock at 2.04 until more arrives.
        time = std::max(time, std::min(clock, frameEnd));
        PlayAudio();
        return;
    }
    // No frames are left, but the clock runs on to the length so that the rest of the sound is
    // played.
    time = std::min(clock, length);
    PlayAudio();
    if (clock + 1e-9 < length) return;
    playing = false;
    loopPointReached.Invoke(*this);
}

void VideoPlayer::OnDestroy() {
    Reset();
}

void VideoPlayer::DescribeState(nlohmann::json& state) const {
    state["prepared"] = prepared;
    state["playing"] = playing;
    state["time"] = time;
    state["frame"] = frame;
    state["length"] = length;
}

}  // namespace engine::av
