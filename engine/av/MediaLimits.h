#pragma once

#include <cstdint>

namespace engine::av {

// How much memory media from outside may make the headset take: a file or a server can claim
// little and decode to gigabytes. The app sets them from its settings (docs/settings.md, "media");
// each refusal names the setting it hit.
struct MediaLimits {
    static constexpr std::uint64_t MEGABYTE = 1024 * 1024;

    // A decoded audio clip: its float PCM, duration x rate x channels x 4.
    std::uint64_t maxAudioBytes = 1024 * MEGABYTE;
    // One decoded video picture as RGBA, width x height x 4; every picture is checked, since a
    // stream may change its size.
    std::uint64_t maxVideoFrameBytes = 64 * MEGABYTE;
    // One decoded image (PNG or JPEG) as RGBA, from the size its header declares.
    std::uint64_t maxImageBytes = 256 * MEGABYTE;

    // The limits in force; safe to read from any thread.
    static MediaLimits Current();
    static void SetCurrent(const MediaLimits& limits);
};

}  // namespace engine::av
