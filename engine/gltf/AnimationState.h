#pragma once

#include "engine/gltf/AnimationClip.h"

#include <memory>
#include <string>

namespace engine::gltf {

// One clip as an Animation component plays it: its own time, speed and wrap mode.
struct AnimationState {
    std::string name;
    std::shared_ptr<AnimationClip> clip;
    // Seconds since the clip started; kept unwrapped while looping.
    float time = 0.0f;
    float speed = 1.0f;
    // Playing: advanced and sampled each frame.
    bool enabled = false;
    // Taken from the clip when it was added.
    WrapMode wrapMode = WrapMode::Default;

    float Length() const { return clip ? clip->Length() : 0.0f; }
};

}  // namespace engine::gltf
