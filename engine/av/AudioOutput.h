#pragma once

#include "engine/av/Forward.h"

#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace engine::av {

// Where audio sources send their sound.
enum class AudioOutputKind {
    Automatic,  // the sound server when one answers, else Null
    Pulse,      // the PulseAudio server; Null with a warning when none answers
    Null,       // nothing is heard; playback follows the engine clock alone
};

// One playing stream of a clip. Sources keep their own time from the engine clock, so the same
// code runs with and without a sound server; an output only makes the samples heard.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Plays `clip` from `seconds` on, until Stop or the end.
    virtual void Start(std::shared_ptr<const AudioClip> clip, double seconds) = 0;
    virtual void Stop() = 0;
    // Queues streamed interleaved samples after those written before; Stop drops what is queued.
    virtual void Write(std::span<const float> samples, int sampleRate, int channels) = 0;
    virtual void SetMuted(bool muted) = 0;

    // The kind new sources use; the app sets it from its settings.
    static void SetDefaultKind(AudioOutputKind kind);
    static AudioOutputKind DefaultKind();
    // "auto", "pulse" or "null"; none for anything else.
    static std::optional<AudioOutputKind> KindNamed(std::string_view name);
    // An output of the default kind.
    static std::unique_ptr<AudioOutput> Create();
};

}  // namespace engine::av
