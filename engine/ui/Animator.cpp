/*
 * Plays clips when bool parameters change and works out the opacity their fades give. SetBool
 * finds the clip bound to the new value and hands it to Play, or leaves its name in `pending` for
 * OnEnable. Play raises the start event and starts the EndAfter routine, which raises the end
 * event. Opacity is computed from game time when asked, so no per-frame update is needed.
 */
#include "engine/ui/Animator.h"

#include "engine/core/World.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine::ui {

void Animator::AddClip(AnimatorClip clip) {
    clips.push_back(std::move(clip));
}

// Creates the entry on first use, so listeners may come before the clip. The string key is built
// only on insertion.
Animator::ClipEvents& Animator::EventsOf(std::string_view clip) {
    auto found = events.find(clip);
    if (found == events.end()) {
        found = events.emplace(std::string(clip), std::make_unique<ClipEvents>()).first;
    }
    return *found->second;
}

Event<>& Animator::ClipStarted(std::string_view clip) {
    return EventsOf(clip).started;
}

Event<>& Animator::ClipEnded(std::string_view clip) {
    return EventsOf(clip).ended;
}

bool Animator::GetBool(std::string_view parameter) const {
    auto found = parameters.find(parameter);
    return found != parameters.end() && found->second;
}

void Animator::SetBool(std::string_view parameter, bool value) {
    auto found = parameters.find(parameter);
    // A parameter never set counts as false, so setting it to false first stores it but starts no
    // clip.
    bool previous = found != parameters.end() && found->second;
    if (found == parameters.end()) {
        parameters.emplace(std::string(parameter), value);
    } else {
        found->second = value;
    }
    if (previous == value) return;
    auto clip = std::find_if(clips.begin(), clips.end(), [&](const AnimatorClip& candidate) {
        return candidate.parameter == parameter && candidate.value == value;
    });
    if (clip == clips.end()) return;
    if (IsActiveAndEnabled()) {
        Play(*clip);
    } else {
        // Only the latest request is kept; it replaces an earlier one.
        pending = clip->name;
    }
}

// A fade from 1 to 0 begun at time 10 over 0.5 s gives 0.6 at 10.2. Zero seconds means no fade is
// running and avoids a division by zero.
float Animator::Opacity() const {
    if (fadeSeconds <= 0.0) return fadeTarget;
    const double done = (GetWorld().Time().time - fadeStart) / fadeSeconds;
    const float share = static_cast<float>(std::clamp(done, 0.0, 1.0));
    return fadeFrom + (fadeTarget - fadeFrom) * share;
}

void Animator::HoldFade() {
    fadeFrom = fadeTarget = Opacity();
    fadeSeconds = 0.0;
}

void Animator::Play(const AnimatorClip& clip) {
    StopRoutine(playRoutine);
    playRoutine = {};
    // Freezes the opacity reached so far, which becomes the new fade's starting point.
    HoldFade();
    if (clip.fadeTo) {
        fadeTarget = std::clamp(*clip.fadeTo, 0.0f, 1.0f);
        fadeStart = GetWorld().Time().time;
        fadeSeconds = clip.durationSeconds;
    }
    playing = clip.name;
    // Copies: a listener may add clips or listeners while these run.
    std::string name = clip.name;
    double duration = clip.durationSeconds;
    EventsOf(name).started.Invoke();
    // A start listener may already have started another clip.
    if (playing == name) playRoutine = StartRoutine(EndAfter(name, duration));
}

Routine<> Animator::EndAfter(std::string clip, double seconds) {
    co_await WaitForSeconds{seconds};
    // Cleared before the event, so that an end listener can start another clip without Play
    // stopping the routine it runs in.
    playRoutine = {};
    playing.clear();
    EventsOf(clip).ended.Invoke();
}

void Animator::OnEnable() {
    if (pending.empty()) return;
    // Emptied before playing, so a request made by a start listener isn't wiped afterwards.
    std::string name = std::exchange(pending, {});
    auto clip = std::find_if(clips.begin(), clips.end(),
                             [&](const AnimatorClip& candidate) { return candidate.name == name; });
    if (clip != clips.end()) Play(*clip);
}

void Animator::OnDisable() {
    // The routine ends with the disable; the clip is cut short.
    playRoutine = {};
    playing.clear();
    HoldFade();
}

void Animator::DescribeState(nlohmann::json& state) const {
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [name, value] : parameters) values[name] = value;
    state["parameters"] = std::move(values);
    state["playing"] = playing.empty() ? nlohmann::json(nullptr) : nlohmann::json(playing);
    state["opacity"] = Opacity();
}

}  // namespace engine::ui
