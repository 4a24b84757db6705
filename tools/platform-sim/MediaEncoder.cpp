/*
 * Synthesises sine tones and numbered test pictures and writes them to media files through FFmpeg.
 * Both public functions follow one order: make the muxer context, open the encoders and add their
 * streams, open the file, write the header, feed frames, drain the encoders, write the trailer. A
 * Track ties an encoder to its stream, and Encode is the one place where packets pass from encoder
 * to muxer. Failures travel up as false with a text in `error`, while the smart pointers free what
 * was opened; a file already begun stays on disk.
 */
#include "tools/platform-sim/MediaEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace platformsim {
namespace {

constexpr double TWO_PI = 6.283185307179586;

// Closes the file before freeing the context, because avformat_free_context leaves `pb` open. `pb`
// is still null when a failure comes before avio_open.
struct OutputDeleter {
    void operator()(AVFormatContext* context) const {
        if (context->pb != nullptr) avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
// The FFmpeg free functions take the address of a pointer and null it; here and in the two
// deleters below that clears only the local parameter.
struct CodecDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using Output = std::unique_ptr<AVFormatContext, OutputDeleter>;
using Codec = std::unique_ptr<AVCodecContext, CodecDeleter>;

// The encoder is owned here, but the stream belongs to the AVFormatContext, so `stream` is valid
// only while that context lives.
struct Track {
    Codec codec;
    AVStream* stream = nullptr;
};

// The result is false in every case, so a caller can set the reason and leave in one return
// statement.
bool Fail(std::string& error, const std::string& text) {
    error = text;
    return false;
}

// Sends one frame (or the end, for none) and writes every packet that comes out.
bool Encode(AVFormatContext* output, Track& track, AVFrame* frame, std::string& error) {
    // A null frame starts draining, after which the encoder takes no more frames, so it may be
    // sent only once per track, at the end.
    if (avcodec_send_frame(track.codec.get(), frame) < 0) return Fail(error, "encoder refused");
    // One packet serves the whole loop: av_interleaved_write_frame takes over its data and leaves
    // it blank for the next receive.
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    while (true) {
        int received = avcodec_receive_packet(track.codec.get(), packet.get());
        // Both codes are normal ends: EAGAIN means the encoder wants another frame first, EOF that
        // it is fully drained.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
        if (received < 0) return Fail(error, "encoding failed");
        // The encoder stamps packets in its own time base, but writing the header may have given
        // the stream another. With 1/25 and 1/12800, for instance, picture 3 becomes 3 * 12800 /
        // 25 = 1536.
        av_packet_rescale_ts(packet.get(), track.codec->time_base, track.stream->time_base);
        packet->stream_index = track.stream->index;
        // The interleaving call may hold packets back to order them by time across streams; the
        // trailer flushes what is left.
        if (av_interleaved_write_frame(output, packet.get()) < 0)
            return Fail(error, "cannot write a packet");
    }
}

// Picks the muxer by container name, not by the path's extension. Nothing is created on disk yet;
// that happens at avio_open.
bool OpenOutput(Output& output, const char* container, const std::filesystem::path& path,
                std::string& error) {
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, container, path.c_str()) < 0 || !raw)
        return Fail(error, std::string("no muxer for ") + container);
    output.reset(raw);
    return true;
}

// Opens an audio encoder and adds its stream to `output`. Has to run before the header is written,
// since the header describes the streams.
bool AddAudio(AVFormatContext* output, Track& track, const char* encoderName, int rate,
              int channels, std::string& error) {
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
    if (!encoder) return Fail(error, std::string("no encoder ") + encoderName);
    track.codec.reset(avcodec_alloc_context3(encoder));
    track.codec->sample_rate = rate;
    av_channel_layout_default(&track.codec->ch_layout, channels);
    // Takes the first sample format the encoder lists, so ToneFrame has to be able to fill that
    // format.
    track.codec->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    track.codec->bit_rate = 128000;
    // One tick per sample, so a frame's pts is simply the number of its first sample.
    track.codec->time_base = {1, rate};
    // Containers such as MP4 keep the codec setup in the file header instead of in the packets.
    // The encoder has to know this before it is opened.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        track.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(track.codec.get(), encoder, nullptr) < 0)
        return Fail(error, std::string("cannot open ") + encoderName);
    // The parameters are copied after opening, because only then does the encoder hold its final
    // settings and header data.
    track.stream = avformat_new_stream(output, nullptr);
    avcodec_parameters_from_context(track.stream->codecpar, track.codec.get());
    track.stream->time_base = track.codec->time_base;
    return true;
}

// One frame of tone samples from sample `first` on, in the encoder's own sample format.
bool ToneFrame(AVFrame* frame, const AVCodecContext& codec, double frequency, std::int64_t first,
               int count) {
    // Sample count, format and channel layout have to be set first: av_frame_get_buffer sizes the
    // buffer from them.
    frame->nb_samples = count;
    frame->format = codec.sample_fmt;
    frame->sample_rate = codec.sample_rate;
    av_channel_layout_copy(&frame->ch_layout, &codec.ch_layout);
    if (av_frame_get_buffer(frame, 0) < 0) return false;
    int channels = codec.ch_layout.nb_channels;
    bool planar = av_sample_fmt_is_planar(codec.sample_fmt);
    for (int index = 0; index < count; ++index) {
        // The phase comes from the absolute sample number, not from the position in the frame, so
        // the wave runs on unbroken between frames. Half amplitude peaks at about 16383 in 16-bit
        // samples.
        double value = 0.5 * std::sin(TWO_PI * frequency * static_cast<double>(first + index) /
                                      codec.sample_rate);
        for (int channel = 0; channel < channels; ++channel) {
            // Planar formats keep each channel in its own plane, the others mix all channels in
            // plane 0. Sample 3 of channel 1 in stereo is plane 1, slot 3 when planar, and plane
            // 0, slot 3 * 2 + 1 = 7 otherwise.
            int plane = planar ? channel : 0;
            int slot = planar ? index : index * channels + channel;
            switch (codec.sample_fmt) {
                case AV_SAMPLE_FMT_FLT:
                case AV_SAMPLE_FMT_FLTP:
                    reinterpret_cast<float*>(frame->data[plane])[slot] = static_cast<float>(value);
                    break;
                case AV_SAMPLE_FMT_S16:
                case AV_SAMPLE_FMT_S16P:
                    reinterpret_cast<std::int16_t*>(frame->data[plane])[slot] =
                        static_cast<std::int16_t>(value * 32767.0);
                    break;
                case AV_SAMPLE_FMT_S32:
                case AV_SAMPLE_FMT_S32P:
                    reinterpret_cast<std::int32_t*>(frame->data[plane])[slot] =
                        static_cast<std::int32_t>(value * 2147483647.0);
                    break;
                default:
                    return false;
            }
        }
    }
    frame->pts = first;
    return true;
}

// Writes tone frames from sample `next` on until `until` samples are written (the last frame
// padded to the encoder's size); `next` moves on. Passing `finish` also drains the encoder.
bool WriteTone(AVFormatContext* output, Track& track, double frequency, std::int64_t& next,
               std::int64_t until, bool finish, std::string& error) {
    // Encoders without a fixed frame size, such as PCM, report 0 and get blocks of 1024 samples.
    int frameSize = track.codec->frame_size > 0 ? track.codec->frame_size : 1024;
    while (next < until) {
        std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
        int count = static_cast<int>(std::min<std::int64_t>(frameSize, until - next));
        // Fixed-size encoders take only whole frames; the last one is padded with the tone.
        if (!(track.codec->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
            count = frameSize;
        if (!ToneFrame(frame.get(), *track.codec, frequency, next, count))
            return Fail(error, "cannot make tone samples");
        if (!Encode(output, track, frame.get(), error)) return false;
        // With whole frames `next` can pass `until`, and the following call then writes less. At
        // 25 pictures a second and 1024-sample frames, the first call (until 1764) ends at 2048,
        // the second (until 3528) at 4096.
        next += count;
    }
    return !finish || Encode(output, track, nullptr, error);
}

// A picture whose top band spells `number` in white and black blocks.
void PaintFrame(AVFrame* frame, int number) {
    int width = frame->width;
    int height = frame->height;
    // At 320 x 240 the band is 20 rows high and each block 20 pixels wide. The width has to be at
    // least 16, as `block` is a divisor below.
    int band = height / FrameCode::BAND_DIVISOR;
    int block = width / FrameCode::BITS;
    // Seeding with the frame number gives each picture its own noise, yet the same noise on every
    // run.
    std::uint32_t noise = 2166136261u ^ static_cast<std::uint32_t>(number);
    for (int y = 0; y < height; ++y) {
        // Rows are stepped by linesize, which may exceed the width because FFmpeg pads rows for
        // alignment.
        std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < width; ++x) {
            if (y < band) {
                // When the width is no multiple of 16, the pixels left over at the right join the
                // last block.
                int bit = std::min(x / block, FrameCode::BITS - 1);
                // Number 5 is binary 101, so blocks 13 and 15 are white and the others black. Only
                // the low 16 bits are shown, so 65536 looks like 0.
                bool on = (number >> (FrameCode::BITS - 1 - bit)) & 1;
                // 235 and 16 are white and black in limited-range luma.
                row[x] = on ? 235 : 16;
            } else if (y < band + 4) {
                row[x] = 128;
            } else {
                noise = noise * 1664525u + 1013904223u;
                // The gradient spans 48 to 207 and the noise adds -8 to 7, so the sum stays within
                // 40 to 214 and fits a byte.
                int gradient = ((x + y + number * 4) % 160) + 48;
                row[x] = static_cast<std::uint8_t>(gradient + static_cast<int>(noise >> 28) - 8);
            }
        }
    }
    // The two chroma planes have half the width and height in 4:2:0, and 128 is neutral, so the
    // picture is grey.
    for (int plane = 1; plane < 3; ++plane) {
        for (int y = 0; y < height / 2; ++y) {
            std::uint8_t* row =
                frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane];
            std::fill(row, row + width / 2, std::uint8_t{128});
        }
    }
}

}  // namespace

bool EncodeTone(const ToneSpec& tone, const std::string& container,
                const std::filesystem::path& path, std::string& error) {
    Output output;
    if (!OpenOutput(output, container.c_str(), path, error)) return false;
    Track track;
    // Any container other than "mp3" gets 16-bit PCM.
    const char* encoder = container == "mp3" ? "libmp3lame" : "pcm_s16le";
    if (!AddAudio(output.get(), track, encoder, tone.sampleRate, tone.channels, error))
        return false;
    // The file is created only once the encoder is open, so a missing encoder leaves no file
    // behind.
    if (avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return Fail(error, "cannot create " + path.string());
    if (avformat_write_header(output.get(), nullptr) < 0) return Fail(error, "cannot write header");
    // 9.5 s at 44100 Hz gives 418950 samples; in MP3 frames of 1152 that takes 364 frames, the
    // last one reaching sample 419328.
    auto total = static_cast<std::int64_t>(std::llround(tone.seconds * tone.sampleRate));
    std::int64_t next = 0;
    if (!WriteTone(output.get(), track, tone.frequency, next, total, true, error)) return false;
    if (av_write_trailer(output.get()) < 0) return Fail(error, "cannot finish the file");
    return true;
}

bool EncodeCodedVideo(const VideoSpec& video, const std::filesystem::path& path,
                      std::string& error) {
    Output output;
    if (!OpenOutput(output, "mp4", path, error)) return false;
    const AVCodec* encoder = avcodec_find_encoder_by_name(video.codec.c_str());
    if (!encoder) return Fail(error, "no encoder " + video.codec);
    Track picture;
    picture.codec.reset(avcodec_alloc_context3(encoder));
    picture.codec->width = video.width;
    picture.codec->height = video.height;
    picture.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    picture.codec->time_base = {1, video.frameRate};
    picture.codec->framerate = {video.frameRate, 1};
    // A key frame at least once a second bounds how far a player has to decode after a seek.
    picture.codec->gop_size = video.frameRate;
    // Without B-frames the packets leave in display order.
    picture.codec->max_b_frames = 0;
    picture.codec->bit_rate = video.bitRate;
    picture.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    // These are options of libx264 alone. "zerolatency" stops it from holding pictures back, which
    // keeps sound and picture packets close together.
    if (video.codec == "libx264") {
        av_dict_set(&options, "preset", "veryfast", 0);
        av_dict_set(&options, "tune", "zerolatency", 0);
    }
    int opened = avcodec_open2(picture.codec.get(), encoder, &options);
    // avcodec_open2 leaves unused entries in the dictionary, so it is freed before the result is
    // tested.
    av_dict_free(&options);
    if (opened < 0) return Fail(error, "cannot open " + video.codec);
    picture.stream = avformat_new_stream(output.get(), nullptr);
    avcodec_parameters_from_context(picture.stream->codecpar, picture.codec.get());
    picture.stream->time_base = picture.codec->time_base;
    picture.stream->avg_frame_rate = {video.frameRate, 1};

    Track sound;
    // Without a tone `sound` keeps a null encoder, so each later use of it is guarded by
    // `withSound`.
    bool withSound = video.toneFrequency > 0.0;
    if (withSound && !AddAudio(output.get(), sound, "aac", 44100, 2, error)) return false;

    if (avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return Fail(error, "cannot create " + path.string());
    AVDictionary* muxing = nullptr;
    // "faststart" moves the index to the front in a second pass while the trailer is written, so
    // the file is complete only after av_write_trailer.
    av_dict_set(&muxing, "movflags", "+faststart", 0);
    int written = avformat_write_header(output.get(), &muxing);
    av_dict_free(&muxing);
    if (written < 0) return Fail(error, "cannot write header");

    auto frames = static_cast<int>(std::llround(video.seconds * video.frameRate));
    // The sound is written alongside the pictures, so a reader going through the file in order
    // finds both close together.
    std::int64_t soundNext = 0;
    for (int number = 0; number < frames; ++number) {
        if (withSound) {
            // Sound is written up to the end of the current picture: 1764 samples for picture 0
            // and 3528 for picture 1 at 25 a second.
            auto until = static_cast<std::int64_t>(44100.0 * (number + 1) / video.frameRate);
            if (!WriteTone(output.get(), sound, video.toneFrequency, soundNext, until, false,
                           error))
                return false;
        }
        // Each picture gets a fresh frame, since the encoder may keep a reference to the buffers
        // of an earlier one.
        std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = video.width;
        frame->height = video.height;
        if (av_frame_get_buffer(frame.get(), 0) < 0) return Fail(error, "out of memory");
        PaintFrame(frame.get(), number);
        frame->pts = number;
        if (!Encode(output.get(), picture, frame.get(), error)) return false;
    }
    // Both encoders have to be drained before the trailer, or the packets they still hold would be
    // lost.
    if (!Encode(output.get(), picture, nullptr, error)) return false;
    if (withSound && !Encode(output.get(), sound, nullptr, error)) return false;
    if (av_write_trailer(output.get()) < 0) return Fail(error, "cannot finish the file");
    return true;
}

}  // namespace platformsim
