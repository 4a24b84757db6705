#pragma once

#include "engine/av/Forward.h"
#include "engine/core/Result.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine::av {

// How the bytes of a clip are to be read: as MPEG audio, as WAV, or probed from the bytes.
enum class AudioType { Unknown, Mpeg, Wav };

// A sound decoded to 32-bit float PCM in memory, its channels interleaved. Immutable once made,
// so one clip can be shared by several audio sources.
class AudioClip {
public:
    AudioClip(std::vector<float> samples, int sampleRate, int channels);

    // Decodes a whole file in memory; may run on any thread. MPEG and WAV bytes must be of that
    // format; Unknown lets the bytes say what they are.
    static Result<std::shared_ptr<AudioClip>> Decode(std::span<const std::uint8_t> bytes,
                                                     AudioType type);
    // The same from any source of bytes, read from its start to its end (one that is still
    // downloading is decoded as it arrives).
    static Result<std::shared_ptr<AudioClip>> Decode(std::shared_ptr<ByteSource> source,
                                                     AudioType type);

    // Shown by pop-out windows; the loader leaves it empty.
    std::string name;

    int SampleRate() const { return sampleRate; }
    int Channels() const { return channels; }
    std::size_t FrameCount() const { return samples.size() / static_cast<std::size_t>(channels); }
    // Seconds.
    double Length() const;
    const std::vector<float>& Samples() const { return samples; }

private:
    std::vector<float> samples;
    int sampleRate;
    int channels;
};

}  // namespace engine::av
