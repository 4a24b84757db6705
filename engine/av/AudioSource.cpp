/*
 * Keeps the playback state of one clip and mirrors it to an output. Update adds the frame's delta
 * time while playing and ends playback at the clip's length; the output is told when to start or
 * stop but is not asked for its position. Disabling pauses, so the time is kept.
 */
#include "engine/av/AudioSource.h"

#include "engine/av/AudioClip.h"
#include "engine/av/AudioOutput.h"
#include "engine/core/World.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine::av {

AudioSource::AudioSource() : output(AudioOutput::Create()) {}

AudioSource::~AudioSource() {
    output->Stop();
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> newClip) {
    output->Stop();
    clip = std::move(newClip);
    playing = false;
    time = 0.0;
}

void AudioSource::Play() {
    if (!clip) return;
    // Playing again after the end starts over.
    if (time >= clip->Length()) time = 0.0;
    playing = true;
    output->Start(clip, time);
}

void AudioSource::Pause() {
    playing = false;
    output->Stop();
}

void AudioSource::Stop() {
    Pause();
    time = 0.0;
}

void AudioSource::SetTime(double seconds) {
    double length = clip ? clip->Length() : 0.0;
    time = std::clamp(seconds, 0.0, length);
    // Restarts the output at the new time; a paused source just remembers it for the next Play.
    if (playing) output->Start(clip, time);
}

void AudioSource::SetMute(bool value) {
    muted = value;
    output->SetMuted(value);
}

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

void AudioSource::Update() {
    if (!playing || !clip) return;
    time += GetWorld().Time().deltaTime;
    if (time < clip->Length()) return;
    // The state is settled before the event, so a handler that calls Play starts again from 0.
    time = clip->Length();
    playing = false;
    output->Stop();
    onEnd.Invoke(*this);
}

void AudioSource::OnDisable() {
    Pause();
}

void AudioSource::DescribeState(nlohmann::json& state) const {
    state["playing"] = playing;
    state["time"] = time;
    state["mute"] = muted;
    if (clip) state["clipLength"] = clip->Length();
}

}  // namespace engine::av
