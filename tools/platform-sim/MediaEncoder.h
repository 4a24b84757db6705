#pragma once

#include <filesystem>
#include <string>

namespace platformsim {

// A sine tone to encode.
struct ToneSpec {
    double frequency = 440.0;
    double seconds = 2.0;
    int sampleRate = 44100;
    int channels = 1;
};

// A test video: each frame carries its own number in a band along its top edge, so a reader of
// the picture can tell which frame it is shown (FrameCode); the rest is a moving gradient with
// noise, so the file has the size of real footage.
struct VideoSpec {
    int width = 320;
    int height = 240;
    int frameRate = 25;
    double seconds = 9.0;
    // "mpeg4" (MPEG-4 part 2) or "libx264" (H.264).
    std::string codec = "mpeg4";
    long bitRate = 2'000'000;
    // An AAC tone track of this frequency, none when 0.
    double toneFrequency = 440.0;
};

// The frame-number band: FRAME_CODE_BITS blocks across the top, most significant first, white
// for 1 and black for 0, each block width / FRAME_CODE_BITS wide and height / 12 high.
struct FrameCode {
    static constexpr int BITS = 16;
    static constexpr int BAND_DIVISOR = 12;
};

// Encodes with FFmpeg's libraries into `path`: an MP3 (container "mp3", LAME) or a WAV
// ("wav", 16-bit PCM). False, with the reason in `error`, on failure.
bool EncodeTone(const ToneSpec& tone, const std::string& container,
                const std::filesystem::path& path, std::string& error);
// Encodes an MP4 with its index at the front, so a player can start streaming from the first
// bytes.
bool EncodeCodedVideo(const VideoSpec& video, const std::filesystem::path& path,
                      std::string& error);

}  // namespace platformsim
