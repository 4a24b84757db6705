#pragma once

#include "engine/av/AudioOutput.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine::av {

// Plays a clip through the PulseAudio server on a thread of its own.
class PulseAudioOutput final : public AudioOutput {
public:
    // None when no server answers.
    static std::unique_ptr<PulseAudioOutput> Connect();
    ~PulseAudioOutput() override;

    void Start(std::shared_ptr<const AudioClip> clip, double seconds) override;
    void Stop() override;
    void Write(std::span<const float> samples, int sampleRate, int channels) override;
    void SetMuted(bool muted) override { this->muted = muted; }

private:
    PulseAudioOutput() = default;

    std::thread player;
    std::atomic<bool> stopping{false};
    std::atomic<bool> muted{false};
    // Streamed samples wait here for the player thread, which the first Write starts.
    std::mutex queueMutex;
    std::condition_variable queued;
    std::deque<std::vector<float>> pending;
};

}  // namespace engine::av
