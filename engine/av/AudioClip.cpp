/*
 * Decodes a complete audio file in memory into interleaved float samples with FFmpeg. Decode opens
 * the container, picks one audio stream, and sets up a decoder and a converter for it. Packets
 * then go through the decoder, and the frames that come out are converted and appended to one
 * growing vector, which becomes the clip. The rate and channel count stay those of the file; only
 * the sample format changes. Problems come back as a Failure with a readable text, and the FFmpeg
 * objects are held by unique_ptr so that early returns free them.
 */
#include "engine/av/AudioClip.h"

#include "engine/av/FormatInput.h"
#include "engine/av/MemoryByteSource.h"
#include "engine/core/Assert.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace engine::av {
namespace {

// Longer clips are refused rather than decoded into gigabytes of memory.
constexpr double MAX_CLIP_SECONDS = 3.0 * 3600.0;

// The FFmpeg free functions take the address of a pointer and set it to null. The by-value
// parameter provides such a pointer, here and in the deleters below.
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct ResamplerDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Null names no format, which leaves the choice to probing.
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

// Both numbers must be positive because FrameCount and Length divide by them. In the body,
// `samples` is the parameter, already moved from.
AudioClip::AudioClip(std::vector<float> samples, int sampleRate, int channels)
    : samples(std::move(samples)), sampleRate(sampleRate), channels(channels) {
    ENGINE_ASSERT(sampleRate > 0 && channels > 0, "a clip needs a sample rate and channels");
}

double AudioClip::Length() const {
    return static_cast<double>(FrameCount()) / sampleRate;
}

Result<std::shared_ptr<AudioClip>> AudioClip::Decode(std::span<const std::uint8_t> bytes,
                                                     AudioType type) {
    if (bytes.empty()) return Failure("The audio file is empty.");
    auto input = FormatInput::Open(std::make_shared<MemoryByteSource>(bytes), FormatName(type));
    if (!input) return input.GetError();
    AVFormatContext* format = (*input)->Format();

    // A file may hold other streams too, such as cover art in an MP3, so the index is kept to
    // filter packets later.
    int streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (streamIndex < 0) return Failure("The file holds no audio.");
    AVStream* stream = format->streams[streamIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) return Failure("The audio codec is not supported.");
    std::unique_ptr<AVCodecContext, CodecContextDeleter> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        return Failure("The audio decoder cannot start.");
    }
    int channels = decoder->ch_layout.nb_channels;
    int rate = decoder->sample_rate;
    // Also keeps zero out of the divisions by `channels` below and meets the constructor's
    // assertion.
    if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
        return Failure("The audio format is not supported.");

    SwrContext* rawResampler = nullptr;
    AVChannelLayout layout{};
    av_channel_layout_copy(&layout, &decoder->ch_layout);
    // Some files give only a channel count. The converter needs a real layout, so the usual one
    // for that count is filled in.
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&layout, channels);
    int made = swr_alloc_set_opts2(&rawResampler, &layout, AV_SAMPLE_FMT_FLT, rate, &layout,
                                   decoder->sample_fmt, rate, 0, nullptr);
    // Takes ownership before `made` is checked, so the failure return frees whatever was
    // allocated.
    std::unique_ptr<SwrContext, ResamplerDeleter> resampler(rawResampler);
    av_channel_layout_uninit(&layout);
    if (made < 0 || swr_init(resampler.get()) < 0)
        return Failure("The audio converter cannot start.");

    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    std::vector<float> samples;
    // At 48000 frames per second this comes to 518,400,000 frames.
    const auto maxFrames = static_cast<std::size_t>(MAX_CLIP_SECONDS * rate);
    // Takes out the frames the decoder has ready. Needing more input, reaching the end and a
    // decoding error all end the loop alike; only conversion trouble or excess length is a
    // failure.
    auto drain = [&]() -> Status {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            std::size_t start = samples.size();
            int room = swr_get_out_samples(resampler.get(), frame->nb_samples);
            if (room < 0) return Failure("The audio cannot be converted.");
            // `room` is an upper bound, so the vector grows by that much and is cut back after
            // converting. With room for 1200 stereo frames and 1152 converted, it grows by 2400
            // floats and keeps 2304. The output pointer is taken after this resize, which may move
            // the data.
            samples.resize(start + static_cast<std::size_t>(room) * channels);
            auto* out = reinterpret_cast<std::uint8_t*>(samples.data() + start);
            int converted = swr_convert(resampler.get(), &out, room,
                                        const_cast<const std::uint8_t**>(frame->extended_data),
                                        frame->nb_samples);
            if (converted < 0) return Failure("The audio cannot be converted.");
            samples.resize(start + static_cast<std::size_t>(converted) * channels);
            av_frame_unref(frame.get());
            if (samples.size() / channels > maxFrames)
                return Failure("The audio clip is too long.");
        }
        return Ok();
    };
    // The end of the file and a read error both stop the loop, and what was decoded until then is
    // kept.
    while (av_read_frame(format, packet.get()) >= 0) {
        if (packet->stream_index == streamIndex) {
            // A damaged packet is skipped, as players do; the rest of the clip still plays.
            avcodec_send_packet(decoder.get(), packet.get());
            // Draining after every packet matters: a decoder whose output is not collected stops
            // accepting input.
            ENGINE_TRY(drain());
        }
        av_packet_unref(packet.get());
    }
    // A null packet tells the decoder that no more input comes, so it gives up the frames it still
    // holds. Without this the clip could lose its end.
    avcodec_send_packet(decoder.get(), nullptr);
    ENGINE_TRY(drain());
    if (samples.empty()) return Failure("The audio file decodes to no sound.");
    return std::make_shared<AudioClip>(std::move(samples), rate, channels);
}

}  // namespace engine::av
