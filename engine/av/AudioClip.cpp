/*
 * Decodes a whole encoded audio file into interleaved float samples in memory, keeping the file's
 * own sample rate and channel count. Data runs from a byte source through the container reader,
 * the decoder and a converter that changes only the sample format. The memory budget is applied to
 * the declared length before decoding and again to each decoded frame. Problems that stop the
 * decoding come back as a Failure with a text, and no partial clip is returned with them.
 */
#include "engine/av/AudioClip.h"

#include "engine/av/FfmpegPointers.h"
#include "engine/av/FormatInput.h"
#include "engine/av/MediaLimits.h"
#include "engine/av/MemoryByteSource.h"
#include "engine/core/Assert.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <optional>
#include <string>

namespace engine::av {
namespace {

// Why a clip of that many sample frames is refused; none when it fits the budget.
std::optional<std::string> ClipSizeError(double frames, int channels) {
    // The product is computed in double, so a huge claimed length cannot wrap around to a small
    // integer. Ten seconds of stereo at 48000 Hz is 480000 * 2 * 4 = 3840000 bytes; a size equal
    // to the limit still passes.
    const std::uint64_t limit = MediaLimits::Current().maxAudioBytes;
    if (frames * channels * sizeof(float) <= static_cast<double>(limit)) return std::nullopt;
    return "The audio clip is too long: it decodes to more than media.maxAudioMegabytes allows (" +
           std::to_string(limit / MediaLimits::MEGABYTE) + " MB).";
}

// The length the container declares, in seconds; 0 when it declares none.
double DeclaredSeconds(const AVFormatContext& format, const AVStream& stream) {
    // A stream's duration counts in its own time base: 441000 ticks of 1/44100 are 10 seconds.
    // FFmpeg marks an unknown duration with a negative value, which the test for more than 0 also
    // rejects.
    if (stream.duration > 0 && stream.time_base.den > 0)
        return static_cast<double>(stream.duration) * av_q2d(stream.time_base);
    // The container's duration counts in microseconds, so 10000000 gives 10 seconds.
    if (format.duration > 0) return static_cast<double>(format.duration) / AV_TIME_BASE;
    return 0.0;
}

const char* FormatName(AudioType type) {
    switch (type) {
        case AudioType::Mpeg:
            return "mp3";
        case AudioType::Wav:
            return "wav";
        case AudioType::Unknown:
            return nullptr;
    }
    return nullptr;
}

}  // namespace

AudioClip::AudioClip(std::vector<float> samples, int sampleRate, int channels)
    : samples(std::move(samples)), sampleRate(sampleRate), channels(channels) {
    ENGINE_ASSERT(sampleRate > 0 && channels > 0, "a clip needs a sample rate and channels");
}

double AudioClip::Length() const {
    // The cast keeps the fraction: 22050 frames at 44100 Hz give 0.5, where integer division would
    // give 0.
    return static_cast<double>(FrameCount()) / sampleRate;
}

Result<std::shared_ptr<AudioClip>> AudioClip::Decode(std::span<const std::uint8_t> bytes,
                                                     AudioType type) {
    if (bytes.empty()) return Failure("The audio file is empty.");
    return Decode(std::make_shared<MemoryByteSource>(bytes), type);
}

Result<std::shared_ptr<AudioClip>> AudioClip::Decode(std::shared_ptr<ByteSource> source,
                                                     AudioType type) {
    auto input = FormatInput::Open(std::move(source), FormatName(type));
    if (!input) return input.GetError();
    // The format, and the stream taken from it below, belong to the input, which must stay alive
    // until decoding ends.
    AVFormatContext* format = (*input)->Format();

    int streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (streamIndex < 0) return Failure("The file holds no audio.");
    AVStream* stream = format->streams[streamIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) return Failure("The audio codec is not supported.");
    CodecContextPointer decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        return Failure("The audio decoder cannot start.");
    }
    int channels = decoder->ch_layout.nb_channels;
    int rate = decoder->sample_rate;
    // These bounds also protect the arithmetic below, which divides by the channel count and
    // multiplies by both numbers.
    if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
        return Failure("The audio format is not supported.");
    // The size the file claims is refused before anything is decoded; a claim can lie, so the
    // budget holds while decoding too.
    if (auto error = ClipSizeError(DeclaredSeconds(*format, *stream) * rate, channels))
        return Failure(*error);

    SwrContext* rawResampler = nullptr;
    AVChannelLayout layout{};
    av_channel_layout_copy(&layout, &decoder->ch_layout);
    // Some files give only a channel count without saying which speaker each channel is for. The
    // converter needs a definite layout, so the default for that count is used, such as stereo for
    // 2.
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&layout, channels);
    int made = swr_alloc_set_opts2(&rawResampler, &layout, AV_SAMPLE_FMT_FLT, rate, &layout,
                                   decoder->sample_fmt, rate, 0, nullptr);
    // Ownership is taken before the result is checked, so the early return below frees the
    // converter too. The layout is likewise released before that check.
    ResamplerPointer resampler(rawResampler);
    av_channel_layout_uninit(&layout);
    if (made < 0 || swr_init(resampler.get()) < 0)
        return Failure("The audio converter cannot start.");

    PacketPointer packet(av_packet_alloc());
    FramePointer frame(av_frame_alloc());
    std::vector<float> samples;
    // Room for the declared length at once (within the budget, checked above) saves the copies of
    // growing; a file that declares nothing grows as it decodes.
    samples.reserve(static_cast<std::size_t>(DeclaredSeconds(*format, *stream) * rate) *
                    static_cast<std::size_t>(channels));
    auto drain = [&]() -> Status {
        // Any nonzero result ends the loop: the decoder wants another packet, has reached its end
        // or reports an error. None of these counts as a failure of the clip.
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            std::size_t start = samples.size();
            // This is an upper bound on the sample frames the conversion can write, so the buffer
            // is sized for it first and cut to the real count afterwards. With 2048 stereo samples
            // held, a room of 1200 grows them to 4448, and 1152 converted frames cut them to 4352.
            int room = swr_get_out_samples(resampler.get(), frame->nb_samples);
            if (room < 0) return Failure("The audio cannot be converted.");
            // Checked before the samples grow, so a clip never takes more than its budget.
            if (auto error = ClipSizeError(
                    static_cast<double>(start) / channels + static_cast<double>(room), channels))
                return Failure(*error);
            samples.resize(start + static_cast<std::size_t>(room) * channels);
            // Taken after the resize, which may move the buffer. Interleaved output has a single
            // plane, so one pointer is enough.
            auto* out = reinterpret_cast<std::uint8_t*>(samples.data() + start);
            int converted = swr_convert(resampler.get(), &out, room,
                                        const_cast<const std::uint8_t**>(frame->extended_data),
                                        frame->nb_samples);
            if (converted < 0) return Failure("The audio cannot be converted.");
            samples.resize(start + static_cast<std::size_t>(converted) * channels);
            av_frame_unref(frame.get());
        }
        return Ok();
    };
    while (av_read_frame(format, packet.get()) >= 0) {
        // Other streams, such as cover art, share the file and must not reach the audio decoder.
        if (packet->stream_index == streamIndex) {
            // A damaged packet is skipped, as players do; the rest of the clip still plays.
            avcodec_send_packet(decoder.get(), packet.get());
            // Taking out the frames after each packet leaves the decoder free to accept the next
            // one.
            ENGINE_TRY(drain());
        }
        av_packet_unref(packet.get());
    }
    // A null packet tells the decoder that the input has ended, and it then gives out the frames
    // it still holds back. Without this step the end of a clip could be lost.
    avcodec_send_packet(decoder.get(), nullptr);
    ENGINE_TRY(drain());
    // A file whose packets were all skipped as damaged ends up here.
    if (samples.empty()) return Failure("The audio file decodes to no sound.");
    return std::make_shared<AudioClip>(std::move(samples), rate, channels);
}

}  // namespace engine::av
