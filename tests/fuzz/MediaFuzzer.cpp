// Media files come from any server a listing names. They are read the way the players read them:
// FFmpeg's demuxers and decoders over our own I/O from memory, as an audio clip and as a video
// (every picture taken, then a seek past the end), within small memory budgets.
#include "engine/av/AudioClip.h"
#include "engine/av/MediaLimits.h"
#include "engine/av/MemoryByteSource.h"
#include "engine/av/VideoDecoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>

namespace {

using engine::av::MediaLimits;

// Enough pictures to pass the first key frames and a seek; a long file is not played through.
constexpr int MOST_PICTURES = 48;

bool Settled(engine::av::VideoDecoder& decoder) {
    return decoder.EndReached() || decoder.DecodeError().has_value();
}

// Takes the pictures of the latest seek until the stream ends, fails or gives MOST_PICTURES.
void TakePictures(engine::av::VideoDecoder& decoder) {
    for (int taken = 0; taken < MOST_PICTURES;) {
        if (decoder.PopFrame()) {
            ++taken;
            (void)decoder.TakeAudioBefore(1e9);
        } else if (Settled(decoder)) {
            return;
        } else {
            std::this_thread::yield();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MediaLimits::SetCurrent({.maxAudioBytes = 64 * MediaLimits::MEGABYTE,
                             .maxVideoFrameBytes = 16 * MediaLimits::MEGABYTE,
                             .maxImageBytes = 16 * MediaLimits::MEGABYTE});
    std::span<const std::uint8_t> bytes(data, size);
    (void)engine::av::AudioClip::Decode(bytes, engine::av::AudioType::Unknown);

    engine::av::VideoDecoder decoder(std::make_shared<engine::av::MemoryByteSource>(bytes));
    while (!decoder.Opened()) std::this_thread::yield();
    if (!*decoder.Opened()) return 0;
    TakePictures(decoder);
    decoder.Seek((*decoder.Opened())->length + 1.0);
    TakePictures(decoder);
    return 0;
}
