#pragma once

namespace engine::platform {

// The "media" section of the deployment settings: how much memory decoded media from outside may
// take, in whole megabytes (MiB). The app hands them to the media players
// (engine::av::MediaLimits).
struct MediaSettings {
    // A decoded audio clip (float PCM: duration x rate x channels x 4).
    int maxAudioMegabytes = 1024;
    // One decoded video picture (RGBA: width x height x 4).
    int maxVideoFrameMegabytes = 64;
    // One decoded image (RGBA, from the size its header declares).
    int maxImageMegabytes = 256;
};

}  // namespace engine::platform
