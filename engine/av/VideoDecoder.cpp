/*
 * Decodes a video on a worker thread into queues that the owner drains. Run opens the source,
 * publishes the info or the failure, then loops: it reads packets, turns pictures into RGBA and
 * sound into stereo floats, and sleeps while enough pictures are queued. Seek empties the queues,
 * raises the seek number and leaves a target for the worker; frames and audio carry the number
 * they were decoded under, so stale ones can be told apart. The destructor aborts the source
 * before joining, so a blocked read cannot hold it up.
 */
#include "engine/av/VideoDecoder.h"

#include "engine/av/FormatInput.h"

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace engine::av {
namespace {

struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ResamplerDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct ScalerDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// Pictures larger than this are refused rather than allocated.
constexpr int MAX_SIDE = 8192;

}  // namespace

VideoDecoder::VideoDecoder(std::shared_ptr<ByteSource> source)
    : source(std::move(source)), worker([this] { Run(); }) {}

VideoDecoder::~VideoDecoder() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    source->Abort();
    wake.notify_all();
    worker.join();
}

std::optional<Result<VideoInfo>> VideoDecoder::Opened() const {
    std::lock_guard lock(mutex);
    return opened;
}

std::uint64_t VideoDecoder::Seek(double seconds) {
    std::lock_guard lock(mutex);
    ++seekNumber;
    // The worker picks the target up on its next pass; several seeks in quick succession leave one
    // target, the last.
    seekTarget = std::max(0.0, seconds);
    frames.clear();
    audio.clear();
    ended = false;
    wake.notify_all();
    return seekNumber;
}

const DecodedFrame* VideoDecoder::PeekFrame() {
    std::lock_guard lock(mutex);
    if (frames.empty() || frames.front().seek != seekNumber) return nullptr;
    // The pointer leads into the queue, so it is good until the next PopFrame or Seek.
    return &frames.front();
}

std::optional<DecodedFrame> VideoDecoder::PopFrame() {
    std::lock_guard lock(mutex);
    if (frames.empty() || frames.front().seek != seekNumber) return std::nullopt;
    DecodedFrame frame = std::move(frames.front());
    frames.pop_front();
    wake.notify_all();
    return frame;
}

std::vector<float> VideoDecoder::TakeAudioBefore(double seconds) {
    std::lock_guard lock(mutex);
    std::vector<float> taken;
    // Pieces go out whole by their start: with a limit of 1.0, one that starts at 0.99 is taken in
    // full. Pieces from before a seek are dropped in passing.
    while (!audio.empty() && (audio.front().seek != seekNumber || audio.front().time < seconds)) {
        if (audio.front().seek == seekNumber)
            taken.insert(taken.end(), audio.front().samples.begin(), audio.front().samples.end());
        audio.pop_front();
    }
    return taken;
}

bool VideoDecoder::EndReached() const {
    std::lock_guard lock(mutex);
    // A pending seek will bring new frames, so it does not count as the end.
    return ended && frames.empty() && !seekTarget;
}

void VideoDecoder::Run() {
    auto fail = [this](const std::string& text) {
        std::lock_guard lock(mutex);
        opened.emplace(Failure(text));
    };
    Result<std::unique_ptr<FormatInput>> input = FormatInput::Open(source);
    if (!input) return fail(input.ErrorText());
    AVFormatContext* format = (*input)->Format();
    int videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex < 0) return fail("The file holds no video.");
    AVStream* stream = format->streams[videoIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) return fail("The video codec is not supported.");
    std::unique_ptr<AVCodecContext, CodecContextDeleter> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        return fail("The video decoder cannot start.");
    }
    if (decoder->width <= 0 || decoder->height <= 0 || decoder->width > MAX_SIDE ||
        decoder->height > MAX_SIDE) {
        return fail("The video's picture size is not supported.");
    }

    VideoInfo info;
    info.width = decoder->width;
    info.height = decoder->height;
    AVRational rate =
        stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    // Falls back to 25 when the rate is unusable, since frame numbers and the half-frame test
    // below are worked out from it.
    info.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
    // A stream's length counts in its own time base, the container's in AV_TIME_BASE units;
    // info.length keeps its default when neither is known.
    if (stream->duration > 0) {
        info.length = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    } else if (format->duration > 0) {
        info.length = static_cast<double>(format->duration) / AV_TIME_BASE;
    }
    for (unsigned index = 0; index < format->nb_streams; ++index) {
        if (format->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++info.audioTracks;
    }
    {
        // Published before the sound is set up, so the owner can learn the picture size without
        // waiting for it.
        std::lock_guard lock(mutex);
        opened.emplace(info);
    }

    // The first audio track plays with the picture; a file whose sound cannot be decoded still
    // shows its picture.
    int audioIndex = -1;
    std::unique_ptr<AVCodecContext, CodecContextDeleter> sound;
    std::unique_ptr<SwrContext, ResamplerDeleter> resampler;
    double audioTimeBase = 0.0;
    for (unsigned index = 0; index < format->nb_streams && audioIndex < 0; ++index) {
        AVStream* track = format->streams[index];
        if (track->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        // Set before the codec is tried, so a failure leaves later tracks untried; sound then
        // stays null and audio packets are thrown away.
        audioIndex = static_cast<int>(index);
        const AVCodec* audioCodec = avcodec_find_decoder(track->codecpar->codec_id);
        if (audioCodec == nullptr) break;
        sound.reset(avcodec_alloc_context3(audioCodec));
        if (!sound || avcodec_parameters_to_context(sound.get(), track->codecpar) < 0 ||
            avcodec_open2(sound.get(), audioCodec, nullptr) < 0) {
            sound.reset();
            break;
        }
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext* made = nullptr;
        if (swr_alloc_set_opts2(&made, &stereo, AV_SAMPLE_FMT_FLT, AUDIO_RATE, &sound->ch_layout,
                                sound->sample_fmt, sound->sample_rate, 0, nullptr) < 0 ||
            swr_init(made) < 0) {
            swr_free(&made);
            sound.reset();
            break;
        }
        resampler.reset(made);
        audioTimeBase = av_q2d(track->time_base);
    }

    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> picture(av_frame_alloc());
    std::unique_ptr<SwsContext, ScalerDeleter> scaler;
    double timeBase = av_q2d(stream->time_base);
    // Files may start at a stamp other than 0; subtracting it makes times count from the start of
    // the picture.
    double startTime = stream->start_time != AV_NOPTS_VALUE ? stream->start_time * timeBase : 0.0;
    double skipUntil = -1.0;
    std::uint64_t currentSeek = 0;
    bool flushed = false;

    std::unique_ptr<AVFrame, FrameDeleter> samples(av_frame_alloc());
    // Converts and queues what the sound decoder has ready. Audio is not held back on its own:
    // the picture queue's bound keeps it a few frames ahead.
    auto receiveAudio = [&] {
        while (avcodec_receive_frame(sound.get(), samples.get()) == 0) {
            std::int64_t stamp = samples->best_effort_timestamp;
            double time = stamp == AV_NOPTS_VALUE ? 0.0 : stamp * audioTimeBase - startTime;
            double seconds = static_cast<double>(samples->nb_samples) / sound->sample_rate;
            // After a seek, pieces that end by the target are dropped. For a target of 2.0, 1024
            // samples at 48000 Hz last about 0.021 s: from 1.97 they go, from 1.99 they stay.
            if (time + seconds <= skipUntil) {
                av_frame_unref(samples.get());
                continue;
            }
            // This is an upper bound that counts samples still held in the resampler; the piece is
            // cut to what was really made afterwards.
            int room = swr_get_out_samples(resampler.get(), samples->nb_samples);
            DecodedAudio piece;
            piece.time = time;
            piece.seek = currentSeek;
            piece.samples.resize(static_cast<std::size_t>(std::max(room, 0)) * AUDIO_CHANNELS);
            auto* out = reinterpret_cast<std::uint8_t*>(piece.samples.data());
            int made = swr_convert(resampler.get(), &out, room,
                                   const_cast<const std::uint8_t**>(samples->extended_data),
                                   samples->nb_samples);
            av_frame_unref(samples.get());
            if (made <= 0) continue;
            piece.samples.resize(static_cast<std::size_t>(made) * AUDIO_CHANNELS);
            std::lock_guard lock(mutex);
            // A seek may have come during the conversion; queuing now would put old sound into the
            // queue it has just emptied.
            if (seekTarget || currentSeek != seekNumber) return;
            audio.push_back(std::move(piece));
        }
    };

    // Converts and queues what the codec has ready; false when a stop was asked for.
    auto receive = [&]() -> bool {
        while (avcodec_receive_frame(decoder.get(), picture.get()) == 0) {
            std::int64_t stamp = picture->best_effort_timestamp;
            double time = stamp == AV_NOPTS_VALUE ? 0.0 : stamp * timeBase - startTime;
            double half = 0.5 / info.frameRate;
            // Half a frame of tolerance keeps the frame nearest the target. At 25 frames a second
            // and a target of 1.0, the frame at 0.96 is skipped (0.98 is below 1.0), while the one
            // at 1.0 stays even when its stamp is rounded a little low.
            if (time + half < skipUntil) {
                av_frame_unref(picture.get());
                continue;
            }
            DecodedFrame frame;
            frame.time = time;
            frame.index = std::llround(time * info.frameRate);
            frame.width = picture->width;
            frame.height = picture->height;
            frame.seek = currentSeek;
            // The call reuses the old context, or frees it and makes a new one when size or format
            // changes mid-stream, so ownership is released to it first.
            scaler.reset(sws_getCachedContext(scaler.release(), picture->width, picture->height,
                                              static_cast<AVPixelFormat>(picture->format),
                                              picture->width, picture->height, AV_PIX_FMT_RGBA,
                                              SWS_BILINEAR, nullptr, nullptr, nullptr));
            if (!scaler) {
                av_frame_unref(picture.get());
                continue;
            }
            frame.rgba.resize(static_cast<std::size_t>(picture->width) * picture->height * 4);
            // RGBA is packed in one plane, so the others stay empty; a row 1280 pixels wide takes
            // 5120 bytes.
            std::uint8_t* planes[4] = {frame.rgba.data(), nullptr, nullptr, nullptr};
            int strides[4] = {picture->width * 4, 0, 0, 0};
            sws_scale(scaler.get(), picture->data, picture->linesize, 0, picture->height, planes,
                      strides);
            av_frame_unref(picture.get());

            std::unique_lock lock(mutex);
            // A full queue holds decoding here until a frame is popped, which bounds the memory
            // used.
            wake.wait(lock, [&] { return stopping || seekTarget || frames.size() < FRAMES_AHEAD; });
            if (stopping) return false;
            // A newer seek makes this frame stale; the loop below starts it.
            if (seekTarget || currentSeek != seekNumber) return true;
            frames.push_back(std::move(frame));
        }
        return true;
    };

    while (true) {
        {
            std::unique_lock lock(mutex);
            // After the end the worker sleeps here until a seek clears the flag or a stop comes.
            wake.wait(lock, [&] {
                return stopping || seekTarget || (!ended && frames.size() < FRAMES_AHEAD);
            });
            if (stopping) return;
            if (seekTarget) {
                skipUntil = *seekTarget;
                currentSeek = seekNumber;
                seekTarget.reset();
                // Seeking can block on the source, so the lock is let go and the owner's calls are
                // not held up.
                lock.unlock();
                // Converts back to stream ticks: 2 s with a start of 0.5 s and a 1/90000 time base
                // gives 225000. The backward flag asks for a key frame at or before that point,
                // and skipUntil then drops the frames before the target.
                auto target = static_cast<std::int64_t>((skipUntil + startTime) / timeBase);
                av_seek_frame(format, videoIndex, target, AVSEEK_FLAG_BACKWARD);
                // Clears pictures from before the jump, and lets a decoder that was drained at the
                // end take packets again.
                avcodec_flush_buffers(decoder.get());
                if (sound) {
                    avcodec_flush_buffers(sound.get());
                    // What the resampler still holds belongs before the seek.
                    swr_init(resampler.get());
                }
                flushed = false;
                continue;
            }
        }
        int read = av_read_frame(format, packet.get());
        if (read < 0) {
            if (source->Aborted()) return;
            if (!flushed) {
                // A null packet makes the codec give up the pictures it holds back for reordering;
                // flushed keeps this from being repeated before the next seek.
                avcodec_send_packet(decoder.get(), nullptr);
                flushed = true;
                if (!receive()) return;
            }
            std::lock_guard lock(mutex);
            // With a newer seek waiting, this end belongs to the old position and is not reported.
            if (currentSeek == seekNumber && !seekTarget) ended = true;
            continue;
        }
        if (packet->stream_index == videoIndex) {
            // A damaged packet is skipped; the next key frame brings the picture back.
            avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (!receive()) return;
        } else if (sound && packet->stream_index == audioIndex) {
            avcodec_send_packet(sound.get(), packet.get());
            av_packet_unref(packet.get());
            receiveAudio();
        } else {
            av_packet_unref(packet.get());
        }
    }
}

}  // namespace engine::av
