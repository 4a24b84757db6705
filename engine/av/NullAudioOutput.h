#pragma once

#include "engine/av/AudioOutput.h"

namespace engine::av {

// Hears nothing: the source's engine-clock time is all there is.
class NullAudioOutput final : public AudioOutput {
public:
    void Start(std::shared_ptr<const AudioClip>, double) override {}
    void Stop() override {}
    void Write(std::span<const float>, int, int) override {}
    void SetMuted(bool) override {}
};

}  // namespace engine::av
