/*
 * Chooses what a new source plays through. Create reads the process-wide default kind and tries
 * the PulseAudio server, unless silence was chosen or an earlier attempt failed; otherwise it
 * hands back a silent output, so callers get a usable object either way.
 */
#include "engine/av/AudioOutput.h"

#include "engine/av/NullAudioOutput.h"
#include "engine/av/PulseAudioOutput.h"
#include "engine/core/Log.h"

#include <atomic>

namespace engine::av {
namespace {

std::atomic<AudioOutputKind> defaultKind{AudioOutputKind::Automatic};
// Asking a missing server again for every source would cost a connection attempt each time.
std::atomic<bool> serverMissing{false};

}  // namespace

void AudioOutput::SetDefaultKind(AudioOutputKind kind) {
    defaultKind = kind;
}

AudioOutputKind AudioOutput::DefaultKind() {
    return defaultKind;
}

std::optional<AudioOutputKind> AudioOutput::KindNamed(std::string_view name) {
    if (name == "auto") return AudioOutputKind::Automatic;
    if (name == "pulse") return AudioOutputKind::Pulse;
    if (name == "null") return AudioOutputKind::Null;
    return std::nullopt;
}

std::unique_ptr<AudioOutput> AudioOutput::Create() {
    AudioOutputKind kind = defaultKind;
    if (kind != AudioOutputKind::Null && !serverMissing) {
        if (auto pulse = PulseAudioOutput::Connect()) return pulse;
        // Nothing clears this flag, so later calls go straight to the silent output without
        // another attempt or another warning.
        serverMissing = true;
        if (kind == AudioOutputKind::Pulse)
            log::Warning("No sound server answers; audio plays silently");
    }
    return std::make_unique<NullAudioOutput>();
}

}  // namespace engine::av
