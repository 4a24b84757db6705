#pragma once

#include "engine/av/Forward.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/net/Forward.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::av {

// Plays a video from an https address. The file is streamed with range requests through the
// engine's https client and decoded on a thread of its own; nothing of it is stored. The shown
// frame is converted into `targetTexture`. Playback time runs with the engine's game clock and
// waits when the stream falls behind. A seek completes once the frame at its target has arrived;
// until then the position stays where it was.
class VideoPlayer : public Component {
public:
    VideoPlayer();
    ~VideoPlayer() override;

    Event<VideoPlayer&> prepareCompleted{"VideoPlayer.prepareCompleted"};
    Event<VideoPlayer&> seekCompleted{"VideoPlayer.seekCompleted"};
    Event<VideoPlayer&> loopPointReached{"VideoPlayer.loopPointReached"};

    // Play holds its clock until the first frame is shown.
    bool waitForFirstFrame = true;
    // The texture each shown frame is written into; made at the video's size when none is set.
    std::shared_ptr<Texture> targetTexture;
    // The client the stream is read through; the app's shared one when none is set.
    net::HttpClient* client = nullptr;

    const std::string& Url() const { return url; }
    // Drops the current stream (its request is aborted) and takes the new address.
    void SetUrl(std::string address);

    // Starts opening the address; prepareCompleted follows once the first frame is decoded.
    void Prepare();
    bool IsPrepared() const { return prepared; }
    void Play();
    void Pause();
    // Pauses and goes back to the start.
    void Stop();
    bool IsPlaying() const { return playing; }
    // Shows the next frame (paused or not).
    void StepForward();

    // Seconds of the shown frame; while a seek buffers, where it stood before.
    double Time() const { return time; }
    void SetTime(double seconds);
    bool IsSeeking() const { return seek.has_value(); }
    // The index of the shown frame; -1 before the first.
    std::int64_t Frame() const { return frame; }
    void SetFrame(std::int64_t index);
    double Length() const { return length; }
    double FrameRate() const { return frameRate; }

    std::uint16_t AudioTrackCount() const { return static_cast<std::uint16_t>(mutes.size()); }
    void SetDirectAudioMute(std::uint16_t track, bool mute);
    bool GetDirectAudioMute(std::uint16_t track) const;

    // Sample frames of the sound track handed to the audio output; for tests.
    std::int64_t AudioFramesPlayed() const { return audioFramesPlayed; }

    // Range requests sent for the current address; for tests and benchmarks.
    int StreamRequestCount() const;

    void DescribeState(nlohmann::json& state) const override;

protected:
    void Update() override;
    void OnDestroy() override;

private:
    void Reset();
    void Show(DecodedFrame shown);
    bool ShowNext();
    // Hands the sound up to the playback time to the output, or drops it while muted.
    void PlayAudio();

    std::string url;
    std::shared_ptr<class HttpRangeReader> reader;
    std::unique_ptr<VideoDecoder> decoder;
    bool prepared = false;
    bool playing = false;
    bool opened = false;
    int pendingSteps = 0;
    std::optional<double> seek;
    double time = 0.0;
    double shownTime = 0.0;
    std::int64_t frame = -1;
    double length = 0.0;
    double frameRate = 0.0;
    std::vector<bool> mutes;
    std::unique_ptr<AudioOutput> audio;
    std::int64_t audioFramesPlayed = 0;
};

}  // namespace engine::av
