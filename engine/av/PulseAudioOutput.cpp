/*
 * Plays sound through blocking PulseAudio writes on one player thread. Start feeds that thread a
 * whole clip in short slices, while Write queues streamed pieces and starts the thread if there is
 * none. Stop sets the shared flag, empties the queue and joins; Start calls it first so that two
 * threads do not play at once.
 */
#include "engine/av/PulseAudioOutput.h"

#include "engine/av/AudioClip.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <vector>

namespace engine::av {
namespace {

constexpr int PROBE_RATE = 48000;
// Samples are written in slices this long, so a stop is heard within about that time.
constexpr double SLICE_SECONDS = 0.02;

pa_simple* OpenStream(int rate, int channels) {
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = static_cast<std::uint32_t>(rate);
    spec.channels = static_cast<std::uint8_t>(channels);
    int error = 0;
    return pa_simple_new(nullptr, "orvel3d", PA_STREAM_PLAYBACK, nullptr, "media", &spec, nullptr,
                         nullptr, &error);
}

}  // namespace

std::unique_ptr<PulseAudioOutput> PulseAudioOutput::Connect() {
    // The probe stream is opened and closed again just to learn whether a server answers; real
    // streams are opened on the player thread, once the rate and channels are known.
    pa_simple* probe = OpenStream(PROBE_RATE, 2);
    if (probe == nullptr) return nullptr;
    pa_simple_free(probe);
    return std::unique_ptr<PulseAudioOutput>(new PulseAudioOutput());
}

PulseAudioOutput::~PulseAudioOutput() {
    Stop();
}

void PulseAudioOutput::Start(std::shared_ptr<const AudioClip> clip, double seconds) {
    Stop();
    stopping = false;
    player = std::thread([this, clip = std::move(clip), seconds] {
        pa_simple* stream = OpenStream(clip->SampleRate(), clip->Channels());
        if (stream == nullptr) return;
        const std::vector<float>& samples = clip->Samples();
        auto channels = static_cast<std::size_t>(clip->Channels());
        // At 48000 Hz, 1.5 seconds starts at frame 72000, and a slice is 960 frames.
        std::size_t frame = static_cast<std::size_t>(std::max(0.0, seconds) * clip->SampleRate());
        auto slice = static_cast<std::size_t>(SLICE_SECONDS * clip->SampleRate());
        std::vector<float> silence(slice * channels, 0.0f);
        int error = 0;
        while (!stopping && frame < clip->FrameCount()) {
            std::size_t count = std::min(slice, clip->FrameCount() - frame);
            // Muting writes zeros and still advances, so unmuting resumes at the right place.
            const float* data = muted ? silence.data() : samples.data() + frame * channels;
            if (pa_simple_write(stream, data, count * channels * sizeof(float), &error) < 0) break;
            frame += count;
        }
        // At the natural end the server plays out what it has buffered; after a stop that wait is
        // skipped.
        if (!stopping) pa_simple_drain(stream, &error);
        pa_simple_free(stream);
    });
}

void PulseAudioOutput::Write(std::span<const float> samples, int sampleRate, int channels) {
    if (samples.empty()) return;
    {
        std::lock_guard lock(queueMutex);
        pending.emplace_back(samples.begin(), samples.end());
    }
    queued.notify_all();
    // A running thread keeps the rate and channels of the Write that started it.
    if (player.joinable()) return;
    stopping = false;
    player = std::thread([this, sampleRate, channels] {
        pa_simple* stream = OpenStream(sampleRate, channels);
        int error = 0;
        while (true) {
            std::vector<float> piece;
            {
                std::unique_lock lock(queueMutex);
                queued.wait(lock, [&] { return stopping || !pending.empty(); });
                if (stopping) break;
                piece = std::move(pending.front());
                pending.pop_front();
            }
            // With no stream the piece is dropped, and the loop keeps emptying the queue until
            // Stop.
            if (stream == nullptr) continue;
            if (muted) std::fill(piece.begin(), piece.end(), 0.0f);
            if (pa_simple_write(stream, piece.data(), piece.size() * sizeof(float), &error) < 0)
                break;
        }
        if (stream != nullptr) pa_simple_free(stream);
    });
}

void PulseAudioOutput::Stop() {
    {
        // The flag changes under the lock so the player cannot miss it between testing its wait
        // condition and going to sleep.
        std::lock_guard lock(queueMutex);
        stopping = true;
        pending.clear();
    }
    queued.notify_all();
    if (player.joinable()) player.join();
}

}  // namespace engine::av
