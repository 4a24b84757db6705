#pragma once

#include "engine/av/AudioOutput.h"

#include <atomic>
#include <memory>
#include <thread>

namespace engine::av {

// Plays a clip through the PulseAudio server on a thread of its own.
class PulseAudioOutput final : public AudioOutput {
public:
    // None when no server answers.
    static std::unique_ptr<PulseAudioOutput> Connect();
    ~PulseAudioOutput() override;

    void Start(std::shared_ptr<const AudioClip> clip, double seconds) override;
    void Stop() override;
    void SetMuted(bool muted) override { this->muted = muted; }

private:
    PulseAudioOutput() = default;

    std::thread player;
    std::atomic<bool> stopping{false};
    std::atomic<bool> muted{false};
};

}  // namespace engine::av
