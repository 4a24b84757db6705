/*
 * Runs demuxing, decoding and conversion on one worker thread and hands the results to the player
 * through two queues under one mutex. The worker opens the file, publishes the outcome, and then
 * loops: it waits for work, starts a pending seek or decodes one packet. Seeks are numbered, and
 * each queued picture or sound piece carries the number it was decoded for, so leftovers of an
 * older seek can be recognised. The bounded picture queue slows the worker down to the player's
 * pace, and a single condition variable signals new seeks, freed room and shutdown.
 */
#include "engine/av/VideoDecoder.h"

#include "engine/av/FfmpegPointers.h"
#include "engine/av/FormatInput.h"
#include "engine/av/MediaLimits.h"

#include <pthread.h>

#include <cmath>
#include <functional>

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

// Pictures wider or taller than this are refused whatever their bytes.
constexpr int MAX_SIDE = 8192;

// Why a picture of that size is refused; none when it may be decoded.
std::optional<std::string> PictureSizeError(int width, int height) {
    // Rejecting zero and negative sides first also keeps the unsigned conversion below from
    // turning them into huge numbers.
    if (width <= 0 || height <= 0) return "The video's picture size is not supported.";
    // The 64-bit product cannot overflow. At the default 64 MB limit, 3840 x 2160 takes 33,177,600
    // bytes and passes.
    const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * 4;
    const std::uint64_t limit = MediaLimits::Current().maxVideoFrameBytes;
    if (width > MAX_SIDE || height > MAX_SIDE || bytes > limit) {
        return "A video picture of " + std::to_string(width) + " x " + std::to_string(height) +
               " is larger than media.maxVideoFrameMegabytes allows (" +
               std::to_string(limit / MediaLimits::MEGABYTE) + " MB).";
    }
    return std::nullopt;
}

// FFmpeg asks for every picture's memory here with its size already set, so a picture over the
// budget is refused before anything is allocated for it; the decoder then reports why.
int AllocatePicture(AVCodecContext* context, AVFrame* picture, int flags) {
    if (auto error = PictureSizeError(picture->width, picture->height)) {
        // The context's opaque pointer leads to Streams::refuse, which OpenVideo stored there.
        static_cast<std::function<void(std::string)>*>(context->opaque)->operator()(*error);
        return AVERROR(EINVAL);
    }
    return avcodec_default_get_buffer2(context, picture, flags);
}

}  // namespace

// Lives on the worker's stack inside Run. Members are destroyed in reverse order, so the refuse
// callback outlives the codec context that points to it.
struct VideoDecoder::Streams {
    // How the picture allocator reports a picture over the budget.
    std::function<void(std::string)> refuse;
    std::unique_ptr<FormatInput> input;
    // Borrowed from the input, which must stay alive as long as this is used.
    AVFormatContext* format = nullptr;
    int videoIndex = -1;
    CodecContextPointer video;
    VideoInfo info;
    // Seconds per timestamp tick. The start time is subtracted from stamps so that a file whose
    // first stamp is not zero still begins at 0.
    double timeBase = 0.0;
    double startTime = 0.0;

    int audioIndex = -1;
    CodecContextPointer sound;
    ResamplerPointer resampler;
    double audioTimeBase = 0.0;

    PacketPointer packet{av_packet_alloc()};
    FramePointer picture{av_frame_alloc()};
    FramePointer samples{av_frame_alloc()};
    ScalerPointer scaler;
    // The last picture skipped on the way to a seek's target: shown when the file ends before
    // the target, so a seek at or past the end still gets its (last) frame.
    FramePointer skipped{av_frame_alloc()};

    // Frames before this (the latest seek's target) are decoded but not queued.
    double skipUntil = -1.0;
    // The seek number the worker is decoding for. When it differs from seekNumber, the player has
    // asked for a newer position.
    std::uint64_t currentSeek = 0;
    bool queuedSinceSeek = false;
    bool flushed = false;
};

// The worker is the last member declared, so the mutex, queues and flags exist before the thread
// begins to use them.
VideoDecoder::VideoDecoder(std::shared_ptr<ByteSource> source)
    : source(std::move(source)), worker([this] { Run(); }) {}

VideoDecoder::~VideoDecoder() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    // The worker may be inside a read instead of waiting on the condition variable, so both are
    // interrupted before the join.
    source->Abort();
    wake.notify_all();
    worker.join();
}

std::optional<Result<VideoInfo>> VideoDecoder::Opened() const {
    std::lock_guard lock(mutex);
    return opened;
}

// Returns at once and leaves the move to the worker. Several seeks made before the worker wakes
// collapse into the last target, and one made while the file is opening waits until the loop
// starts.
std::uint64_t VideoDecoder::Seek(double seconds) {
    std::lock_guard lock(mutex);
    ++seekNumber;
    seekTarget = std::max(0.0, seconds);
    frames.clear();
    audio.clear();
    ended = false;
    wake.notify_all();
    return seekNumber;
}

// The pointer stays valid until PopFrame or Seek: the worker appends to the deque, which does not
// move existing elements.
const DecodedFrame* VideoDecoder::PeekFrame() {
    std::lock_guard lock(mutex);
    if (frames.empty() || frames.front().seek != seekNumber) return nullptr;
    return &frames.front();
}

std::optional<DecodedFrame> VideoDecoder::PopFrame() {
    std::lock_guard lock(mutex);
    if (frames.empty() || frames.front().seek != seekNumber) return std::nullopt;
    DecodedFrame frame = std::move(frames.front());
    frames.pop_front();
    // The queue has room again, and the worker may be waiting for it.
    wake.notify_all();
    return frame;
}

std::vector<float> VideoDecoder::TakeAudioBefore(double seconds) {
    std::lock_guard lock(mutex);
    std::vector<float> taken;
    // Stale pieces are dropped whatever their time. A current piece is taken whole if it starts in
    // time, so the result can run past the limit: a piece of 1024 samples at 1.00 s is returned in
    // full for a limit of 1.01 s.
    while (!audio.empty() && (audio.front().seek != seekNumber || audio.front().time < seconds)) {
        if (audio.front().seek == seekNumber)
            taken.insert(taken.end(), audio.front().samples.begin(), audio.front().samples.end());
        audio.pop_front();
    }
    return taken;
}

std::size_t VideoDecoder::FramesWaiting() const {
    std::lock_guard lock(mutex);
    return seekTarget ? 0 : frames.size();
}

bool VideoDecoder::EndReached() const {
    std::lock_guard lock(mutex);
    // The worker can finish the file while pictures still wait in the queue, and a pending seek
    // may bring more.
    return ended && frames.empty() && !seekTarget;
}

void VideoDecoder::Recycle(std::vector<std::uint8_t> pixels) {
    std::lock_guard lock(mutex);
    if (spare.size() < FRAMES_AHEAD && pixels.capacity() > 0) spare.push_back(std::move(pixels));
}

std::optional<std::string> VideoDecoder::DecodeError() const {
    std::lock_guard lock(mutex);
    return decodeError;
}

// Takes the mutex itself, so a caller must not already hold it.
void VideoDecoder::Fail(std::string text) {
    std::lock_guard lock(mutex);
    decodeError = std::move(text);
}

void VideoDecoder::Run() {
    pthread_setname_np(pthread_self(), THREAD_NAME);
    Streams streams;
    streams.refuse = [this](std::string text) { Fail(std::move(text)); };
    Result<VideoInfo> info = OpenVideo(streams);
    bool playable = static_cast<bool>(info);
    {
        std::lock_guard lock(mutex);
        // Published before the sound is set up, so the player learns the picture's facts without
        // waiting for the audio decoder.
        opened.emplace(std::move(info));
    }
    if (!playable) return;
    OpenSound(streams);
    while (true) {
        std::optional<double> seekTo;
        if (!WaitForWork(streams, seekTo)) return;
        if (seekTo) {
            StartSeek(streams, *seekTo);
        } else if (!DecodeNextPacket(streams)) {
            return;
        }
    }
}

Result<VideoInfo> VideoDecoder::OpenVideo(Streams& streams) {
    Result<std::unique_ptr<FormatInput>> input = FormatInput::Open(source);
    if (!input) return input.GetError();
    streams.input = std::move(input).Value();
    AVFormatContext* format = streams.format = streams.input->Format();
    streams.videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streams.videoIndex < 0) return Failure("The file holds no video.");
    AVStream* stream = format->streams[streams.videoIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) return Failure("The video codec is not supported.");
    streams.video.reset(avcodec_alloc_context3(codec));
    if (!streams.video || avcodec_parameters_to_context(streams.video.get(), stream->codecpar) < 0)
        return Failure("The video decoder cannot start.");
    // The allocator and its opaque pointer must be in place before the codec opens, since decoding
    // may ask for pictures from then on.
    streams.video->opaque = &streams.refuse;
    streams.video->get_buffer2 = &AllocatePicture;
#if FF_API_THREAD_SAFE_CALLBACKS
    // The allocator only reads the limits and reports under a lock; this FFmpeg still asks.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    streams.video->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
    if (avcodec_open2(streams.video.get(), codec, nullptr) < 0)
        return Failure("The video decoder cannot start.");
    if (auto error = PictureSizeError(streams.video->width, streams.video->height))
        return Failure(*error);

    VideoInfo& info = streams.info;
    info.width = streams.video->width;
    info.height = streams.video->height;
    AVRational rate =
        stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    // The fallback of 25 keeps the rate positive; QueuePictures divides by it.
    info.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
    // The stream's duration counts its own ticks, while the container's counts AV_TIME_BASE units.
    // With neither, the length stays 0.
    if (stream->duration > 0) {
        info.length = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    } else if (format->duration > 0) {
        info.length = static_cast<double>(format->duration) / AV_TIME_BASE;
    }
    for (unsigned index = 0; index < format->nb_streams; ++index) {
        if (format->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++info.audioTracks;
    }
    streams.timeBase = av_q2d(stream->time_base);
    streams.startTime =
        stream->start_time != AV_NOPTS_VALUE ? stream->start_time * streams.timeBase : 0.0;
    return info;
}

void VideoDecoder::OpenSound(Streams& streams) {
    AVFormatContext* format = streams.format;
    for (unsigned index = 0; index < format->nb_streams; ++index) {
        AVStream* track = format->streams[index];
        if (track->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        // Only the first audio track plays; the others are skipped as packets arrive.
        streams.audioIndex = static_cast<int>(index);
        const AVCodec* codec = avcodec_find_decoder(track->codecpar->codec_id);
        if (codec == nullptr) return;
        CodecContextPointer sound(avcodec_alloc_context3(codec));
        if (!sound || avcodec_parameters_to_context(sound.get(), track->codecpar) < 0 ||
            avcodec_open2(sound.get(), codec, nullptr) < 0) {
            return;
        }
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext* made = nullptr;
        int allocated =
            swr_alloc_set_opts2(&made, &stereo, AV_SAMPLE_FMT_FLT, AUDIO_RATE, &sound->ch_layout,
                                sound->sample_fmt, sound->sample_rate, 0, nullptr);
        // Owned from here, so the early return below frees it.
        ResamplerPointer resampler(made);
        if (allocated < 0 || swr_init(resampler.get()) < 0) return;
        // Set once both decoder and resampler work. DecodeNextPacket tests this pointer, so audio
        // packets are ignored after any earlier return.
        streams.sound = std::move(sound);
        streams.resampler = std::move(resampler);
        streams.audioTimeBase = av_q2d(track->time_base);
        return;
    }
}

bool VideoDecoder::WaitForWork(Streams& streams, std::optional<double>& seekTo) {
    std::unique_lock lock(mutex);
    // After the end of the file the worker sleeps here even with room in the queue, until a seek
    // or shutdown.
    wake.wait(lock,
              [&] { return stopping || seekTarget || (!ended && frames.size() < FRAMES_AHEAD); });
    if (stopping) return false;
    if (seekTarget) {
        // Target and number are taken under the same lock, so they belong to the same seek.
        seekTo = seekTarget;
        streams.currentSeek = seekNumber;
        seekTarget.reset();
    }
    return true;
}

void VideoDecoder::StartSeek(Streams& streams, double target) {
    streams.skipUntil = target;
    streams.queuedSinceSeek = false;
    streams.flushed = false;
    av_frame_unref(streams.skipped.get());
    // Back from player time to stream ticks: 10 s with a start time of 0.5 s and a 1/90000 time
    // base is about tick 945000. The backward flag asks for a key frame at or before it, and the
    // pictures in between are decoded and skipped.
    auto stamp = static_cast<std::int64_t>((target + streams.startTime) / streams.timeBase);
    av_seek_frame(streams.format, streams.videoIndex, stamp, AVSEEK_FLAG_BACKWARD);
    // Drops pictures from the old position and also ends draining, so a decoder that reached the
    // end accepts packets again.
    avcodec_flush_buffers(streams.video.get());
    if (streams.sound) {
        avcodec_flush_buffers(streams.sound.get());
        // What the resampler still holds belongs before the seek.
        swr_init(streams.resampler.get());
    }
}

bool VideoDecoder::DecodeNextPacket(Streams& streams) {
    AVPacket* packet = streams.packet.get();
    if (av_read_frame(streams.format, packet) < 0) return FinishStream(streams);
    bool goesOn = true;
    if (packet->stream_index == streams.videoIndex) {
        // A damaged packet is skipped; the next key frame brings the picture back.
        avcodec_send_packet(streams.video.get(), packet);
        // A refusal by the allocator does not show in the result of QueuePictures, so the recorded
        // error is checked too.
        goesOn = QueuePictures(streams) && !DecodeError();
    } else if (streams.sound && packet->stream_index == streams.audioIndex) {
        avcodec_send_packet(streams.sound.get(), packet);
        QueueSound(streams);
    }
    av_packet_unref(packet);
    return goesOn;
}

bool VideoDecoder::FinishStream(Streams& streams) {
    // An aborted source also makes reading stop, but that means shutdown, not the end of the file.
    if (source->Aborted()) return false;
    if (!streams.flushed) {
        // A null packet starts draining, which releases the pictures the decoder was still holding
        // back.
        avcodec_send_packet(streams.video.get(), nullptr);
        streams.flushed = true;
        if (!QueuePictures(streams) || DecodeError()) return false;
        // The target lies past the last picture: the last one stands for it.
        if (!streams.queuedSinceSeek && streams.skipped->data[0] != nullptr) {
            // QueuePicture works on this frame. Calling it directly bypasses the skip test that
            // set the picture aside.
            av_frame_move_ref(streams.picture.get(), streams.skipped.get());
            if (!QueuePicture(streams)) return false;
        }
    }
    std::lock_guard lock(mutex);
    // A seek that arrived meanwhile has cleared the flag, and setting it again would report an end
    // for the new position.
    if (streams.currentSeek == seekNumber && !seekTarget) ended = true;
    return true;
}

bool VideoDecoder::QueuePictures(Streams& streams) {
    AVFrame* picture = streams.picture.get();
    while (avcodec_receive_frame(streams.video.get(), picture) == 0) {
        std::int64_t stamp = picture->best_effort_timestamp;
        double time = stamp == AV_NOPTS_VALUE ? 0.0 : stamp * streams.timeBase - streams.startTime;
        // Half a frame of tolerance absorbs rounding in timestamps. At 25 frames per second and a
        // target of 1.0 s, a picture at 0.96 is skipped and one at 0.99 is kept.
        double half = 0.5 / streams.info.frameRate;
        if (time + half < streams.skipUntil) {
            // Moving a reference overwrites its destination without releasing it, so the previous
            // skipped picture is released first.
            av_frame_unref(streams.skipped.get());
            av_frame_move_ref(streams.skipped.get(), picture);
            continue;
        }
        if (!QueuePicture(streams)) return false;
    }
    return true;
}

bool VideoDecoder::QueuePicture(Streams& streams) {
    AVFrame* picture = streams.picture.get();
    // A stream may change its size at any frame; each picture is checked before it is converted.
    if (auto error = PictureSizeError(picture->width, picture->height)) {
        av_frame_unref(picture);
        Fail(*error);
        return false;
    }
    std::int64_t stamp = picture->best_effort_timestamp;
    DecodedFrame frame;
    frame.time = stamp == AV_NOPTS_VALUE ? 0.0 : stamp * streams.timeBase - streams.startTime;
    // Rounding absorbs small timestamp errors: 0.999 s at 25 frames per second gives index 25.
    frame.index = std::llround(frame.time * streams.info.frameRate);
    frame.width = picture->width;
    frame.height = picture->height;
    frame.seek = streams.currentSeek;
    // The call either returns the context it was given or frees it and makes another, so ownership
    // is released to it and taken back from its result.
    streams.scaler.reset(sws_getCachedContext(
        streams.scaler.release(), picture->width, picture->height,
        static_cast<AVPixelFormat>(picture->format), picture->width, picture->height,
        AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    // A picture that cannot be converted is dropped, and decoding goes on.
    if (!streams.scaler) {
        av_frame_unref(picture);
        return true;
    }
    {
        std::lock_guard lock(mutex);
        // The lock covers just the buffer's removal; the slow conversion runs without it and does
        // not hold up the player.
        if (!spare.empty()) {
            frame.rgba = std::move(spare.back());
            spare.pop_back();
        }
    }
    // Every byte is written by the conversion; a recycled buffer of the same size is not cleared.
    frame.rgba.resize(static_cast<std::size_t>(picture->width) * picture->height * 4);
    std::uint8_t* planes[4] = {frame.rgba.data(), nullptr, nullptr, nullptr};
    int strides[4] = {picture->width * 4, 0, 0, 0};
    sws_scale(streams.scaler.get(), picture->data, picture->linesize, 0, picture->height, planes,
              strides);
    av_frame_unref(picture);

    std::unique_lock lock(mutex);
    // One packet can yield several pictures, so room is checked again for each. A seek or shutdown
    // ends the wait even when the queue is full.
    wake.wait(lock, [&] { return stopping || seekTarget || frames.size() < FRAMES_AHEAD; });
    if (stopping) return false;
    // A newer seek makes this frame stale; the decoding loop starts that seek next.
    if (seekTarget || streams.currentSeek != seekNumber) return true;
    frames.push_back(std::move(frame));
    streams.queuedSinceSeek = true;
    return true;
}

void VideoDecoder::QueueSound(Streams& streams) {
    AVFrame* samples = streams.samples.get();
    // Audio is not held back on its own: the picture queue's bound keeps it a few frames ahead.
    while (avcodec_receive_frame(streams.sound.get(), samples) == 0) {
        std::int64_t stamp = samples->best_effort_timestamp;
        double time =
            stamp == AV_NOPTS_VALUE ? 0.0 : stamp * streams.audioTimeBase - streams.startTime;
        double seconds = static_cast<double>(samples->nb_samples) / streams.sound->sample_rate;
        // A piece that straddles the target is kept whole. With 1024 samples at 48000 Hz and a
        // target of 1.0 s, one at 0.97 ends near 0.991 and is dropped, while one at 0.99 is kept.
        if (time + seconds <= streams.skipUntil) {
            av_frame_unref(samples);
            continue;
        }
        // An upper bound per channel that includes samples the resampler still holds. The buffer
        // is cut to the real count after the conversion.
        int room = swr_get_out_samples(streams.resampler.get(), samples->nb_samples);
        DecodedAudio piece;
        piece.time = time;
        piece.seek = streams.currentSeek;
        piece.samples.resize(static_cast<std::size_t>(std::max(room, 0)) * AUDIO_CHANNELS);
        auto* out = reinterpret_cast<std::uint8_t*>(piece.samples.data());
        int made = swr_convert(streams.resampler.get(), &out, room,
                               const_cast<const std::uint8_t**>(samples->extended_data),
                               samples->nb_samples);
        av_frame_unref(samples);
        if (made <= 0) continue;
        piece.samples.resize(static_cast<std::size_t>(made) * AUDIO_CHANNELS);
        std::lock_guard lock(mutex);
        // Sound left in the decoder needs no draining here, because StartSeek flushes it.
        if (seekTarget || streams.currentSeek != seekNumber) return;
        audio.push_back(std::move(piece));
    }
}

}  // namespace engine::av
