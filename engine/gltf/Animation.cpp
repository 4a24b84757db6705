/*
 * Plays named clips on an object by keeping one state per clip, with its time, speed, wrap mode
 * and enabled flag. Play and Stop only change those states; the pose changes when Update or Sample
 * hands a state to Apply, which wraps the time and lets the clip write the transforms. State time
 * runs on unwrapped, and WrappedTime folds it into the clip's length at each sampling.
 */
#include "engine/gltf/Animation.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace engine::gltf {
namespace {

// The time at which a state is sampled, after its wrap mode.
float WrappedTime(const AnimationState& state) {
    const float length = state.Length();
    if (length <= 0.0f) return 0.0f;
    switch (state.wrapMode) {
        case WrapMode::Loop: {
            // fmod keeps the sign of the time, so negative times are shifted up: with length 2,
            // time 5 gives 1 and -0.5 gives 1.5.
            const float wrapped = std::fmod(state.time, length);
            return wrapped < 0.0f ? wrapped + length : wrapped;
        }
        case WrapMode::PingPong: {
            // A full cycle is there and back, twice the length. With length 2, time 3 lies on the
            // way back and gives 1.
            float wrapped = std::fmod(state.time, 2.0f * length);
            if (wrapped < 0.0f) wrapped += 2.0f * length;
            return wrapped > length ? 2.0f * length - wrapped : wrapped;
        }
        case WrapMode::Default:
        case WrapMode::Once:
        case WrapMode::ClampForever:
            return std::clamp(state.time, 0.0f, length);
    }
    return 0.0f;
}

}  // namespace

// Replacing a name frees its old state, so pointers obtained from GetState for that name must not
// be used afterwards. A null clip is accepted: it takes the default wrap mode and Apply skips it.
void Animation::AddClip(std::shared_ptr<AnimationClip> added, std::string name) {
    auto state = std::make_unique<AnimationState>();
    state->name = std::move(name);
    state->wrapMode = added ? added->wrapMode : WrapMode::Default;
    state->clip = std::move(added);
    for (auto& existing : states) {
        if (existing->name == state->name) {
            existing = std::move(state);
            return;
        }
    }
    states.push_back(std::move(state));
}

void Animation::RemoveClip(std::string_view name) {
    std::erase_if(states, [&](const auto& state) { return state->name == name; });
}

std::shared_ptr<AnimationClip> Animation::GetClip(std::string_view name) const {
    const AnimationState* state = Find(name);
    return state ? state->clip : nullptr;
}

AnimationState* Animation::GetState(std::string_view name) {
    return const_cast<AnimationState*>(Find(name));
}

const AnimationState* Animation::Find(std::string_view name) const {
    for (const auto& state : states) {
        if (state->name == name) return state.get();
    }
    return nullptr;
}

bool Animation::Play(std::string_view name) {
    AnimationState* played = GetState(name);
    if (!played) return false;
    for (auto& state : states) {
        // The chosen state keeps its time, which is why playing a running clip again does not
        // restart it.
        if (state.get() == played) continue;
        state->enabled = false;
        state->time = 0.0f;
    }
    played->enabled = true;
    return true;
}

// The default clip is matched by pointer among the added states, so setting `clip` without also
// adding it makes this return false.
bool Animation::Play() {
    if (!clip) return false;
    for (const auto& state : states) {
        if (state->clip == clip) return Play(state->name);
    }
    return false;
}

void Animation::Stop(std::string_view name) {
    if (AnimationState* state = GetState(name)) {
        state->enabled = false;
        state->time = 0.0f;
    }
}

void Animation::Stop() {
    for (auto& state : states) {
        state->enabled = false;
        state->time = 0.0f;
    }
}

void Animation::Rewind(std::string_view name) {
    if (AnimationState* state = GetState(name)) state->time = 0.0f;
}

void Animation::Rewind() {
    for (auto& state : states) state->time = 0.0f;
}

void Animation::Sample() {
    // States are applied in the order they were added; where two enabled clips animate the same
    // property, the later one wins.
    for (const auto& state : states) {
        if (state->enabled) Apply(*state);
    }
}

bool Animation::IsPlaying(std::string_view name) const {
    const AnimationState* state = Find(name);
    return state && state->enabled;
}

bool Animation::IsPlaying() const {
    return std::any_of(states.begin(), states.end(),
                       [](const auto& state) { return state->enabled; });
}

void Animation::Apply(const AnimationState& state) {
    if (state.clip) state.clip->SampleAnimation(Owner(), WrappedTime(state));
}

void Animation::Start() {
    if (playAutomatically) Play();
}

void Animation::Update() {
    const auto deltaTime = static_cast<float>(GetWorld().Time().deltaTime);
    for (const auto& state : states) {
        if (!state->enabled) continue;
        // Time moves before the pose is applied, so the first update after a Play from 0 shows the
        // clip at deltaTime times speed.
        state->time += deltaTime * state->speed;
        Apply(*state);
        const bool once = state->wrapMode == WrapMode::Once || state->wrapMode == WrapMode::Default;
        // With length 1, a step from 0.98 to 1.02 is shown clamped at 1, then the state is
        // switched off and rewound. Loop, PingPong and ClampForever states stay enabled until
        // stopped.
        if (once && state->time >= state->Length()) {
            // Ends on its last frame, which Apply has just shown.
            state->enabled = false;
            state->time = 0.0f;
        }
    }
}

void Animation::DescribeState(nlohmann::json& state) const {
    // Both arrays are written even when empty, so a reader finds the two keys in either case.
    nlohmann::json clips = nlohmann::json::array();
    nlohmann::json playing = nlohmann::json::array();
    for (const auto& entry : states) {
        clips.push_back(entry->name);
        if (entry->enabled) playing.push_back(entry->name);
    }
    state["clips"] = std::move(clips);
    state["playing"] = std::move(playing);
}

}  // namespace engine::gltf
