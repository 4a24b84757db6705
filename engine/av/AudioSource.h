#pragma once

#include "engine/av/Forward.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"

#include <memory>

namespace engine::av {

// Plays one clip. Its time runs with the engine's game clock while playing, so playback in a
// test moves exactly with the frames stepped; the output (a sound server or nothing) only makes
// it heard. At the clip's end playback stops and `onEnd` is raised.
class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;

    Event<AudioSource&> onEnd{"AudioSource.onEnd"};
    bool playOnAwake = false;

    const std::shared_ptr<AudioClip>& Clip() const { return clip; }
    // Replaces the clip; playback stops and the time goes back to 0. None empties the source.
    void SetClip(std::shared_ptr<AudioClip> newClip);

    void Play();
    void Pause();
    // Stops and goes back to the start.
    void Stop();
    bool IsPlaying() const { return playing; }

    // Seconds from the clip's start.
    double Time() const { return time; }
    // Clamped to the clip; heard from there at once when playing.
    void SetTime(double seconds);

    bool Mute() const { return muted; }
    void SetMute(bool value);

    void DescribeState(nlohmann::json& state) const override;

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    std::shared_ptr<AudioClip> clip;
    std::unique_ptr<AudioOutput> output;
    double time = 0.0;
    bool playing = false;
    bool muted = false;
};

}  // namespace engine::av
