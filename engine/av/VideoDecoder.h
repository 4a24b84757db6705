#pragma once

#include "engine/av/ByteSource.h"
#include "engine/core/Result.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace engine::av {

// What a video file holds, known once it is open.
struct VideoInfo {
    int width = 0;
    int height = 0;
    double length = 0.0;     // seconds
    double frameRate = 0.0;  // frames per second
    int audioTracks = 0;
};

// One picture, converted to RGBA8.
struct DecodedFrame {
    double time = 0.0;
    std::int64_t index = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    // The seek this frame follows; frames of an older seek are stale.
    std::uint64_t seek = 0;
};

// A piece of the sound track, as interleaved float PCM at the decoder's output format.
struct DecodedAudio {
    double time = 0.0;
    std::vector<float> samples;
    std::uint64_t seek = 0;
};

// Decodes a video on a thread of its own, a few frames ahead of what the player shows, reading
// through a ByteSource. Destroying it aborts the source and waits for the thread.
class VideoDecoder {
public:
    static constexpr std::size_t FRAMES_AHEAD = 4;
    // The sound track is converted to this, whatever the file holds.
    static constexpr int AUDIO_RATE = 48000;
    static constexpr int AUDIO_CHANNELS = 2;
    // The decoding thread's name, which profiles and the scheduler's counts show.
    static constexpr const char* THREAD_NAME = "video decode";

    explicit VideoDecoder(std::shared_ptr<ByteSource> source);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // None while opening; then the file's facts or why it cannot be played.
    std::optional<Result<VideoInfo>> Opened() const;

    // Frames from the first one at or after `seconds` follow; returns the seek's number.
    std::uint64_t Seek(double seconds);
    // The oldest decoded frame of the latest seek, if any; PopFrame takes it.
    const DecodedFrame* PeekFrame();
    std::optional<DecodedFrame> PopFrame();
    // Interleaved samples of the first audio track, of the latest seek, that start before
    // `seconds`; they leave the queue.
    std::vector<float> TakeAudioBefore(double seconds);
    // Frames decoded for the latest seek and not yet taken; at most FRAMES_AHEAD. For tests.
    std::size_t FramesWaiting() const;
    // True when the file has no frames left after those queued, for the latest seek.
    bool EndReached() const;
    // Gives a shown frame's pixels back for the next pictures: a fresh picture of a large video
    // would otherwise be allocated and cleared each time.
    void Recycle(std::vector<std::uint8_t> pixels);
    // Why decoding stopped after the file opened (a picture over the size limit); none while
    // it goes on.
    std::optional<std::string> DecodeError() const;

private:
    // The open file's demuxer, decoders and converters; only the decoding thread touches them.
    struct Streams;

    void Run();
    // Opens the file and its video decoder; the file's facts or why it cannot be played.
    Result<VideoInfo> OpenVideo(Streams& streams);
    // The first audio track's decoder and converter; a file whose sound cannot be decoded still
    // shows its picture.
    static void OpenSound(Streams& streams);
    // Waits until there is something to do: a new seek (its target in `seekTo`, its number
    // taken as the current one) or room in the queue; false when the decoder is going away.
    bool WaitForWork(Streams& streams, std::optional<double>& seekTo);
    void StartSeek(Streams& streams, double target);
    // Reads one packet and decodes it; false once decoding is over for good.
    bool DecodeNextPacket(Streams& streams);
    // The file ended: drains the video decoder and marks the end; false once decoding is over.
    bool FinishStream(Streams& streams);
    // Converts and queues what the video decoder has ready; false once decoding is over.
    bool QueuePictures(Streams& streams);
    // Converts the decoded picture to RGBA and queues it (waiting for room); false once decoding
    // is over.
    bool QueuePicture(Streams& streams);
    // Converts and queues what the sound decoder has ready.
    void QueueSound(Streams& streams);
    void Fail(std::string text);

    std::shared_ptr<ByteSource> source;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::optional<Result<VideoInfo>> opened;
    std::deque<DecodedFrame> frames;
    std::deque<DecodedAudio> audio;
    // Pixel buffers given back, at most FRAMES_AHEAD.
    std::vector<std::vector<std::uint8_t>> spare;
    std::uint64_t seekNumber = 0;
    std::optional<double> seekTarget;
    bool ended = false;
    bool stopping = false;
    std::optional<std::string> decodeError;
    std::thread worker;
};

}  // namespace engine::av
