/*
 * Drives a model's clips through the row toggles. ConfigureAnimations builds the rows, hooks up
 * the switches and starts the cycle routine. A toggle turning on starts PlayAnimation by way of
 * OnClipToggled, and turning off restores the clip's first frame. CycleAnimations works the same
 * toggles, so cycled and hand-started clips share one path. The switch faces hold the loop and
 * cycling state themselves, so showing or hiding a face changes what the routines do next.
 * Routines and listeners hold handles and check them, because the panel, a row or the animation
 * can go away in between.
 */
#include "src/modelspace/objects/UI_VistriumAnimations.h"

#include "src/modelspace/objects/UI_VistriumAnimationTrack.h"

#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/gltf/Animation.h"
#include "engine/gltf/AnimationClip.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <nlohmann/json.hpp>

namespace {

using engine::gltf::Animation;
using engine::gltf::AnimationClip;

constexpr float TRACK_SPACING = 60.0f;

// A missing button counts as not shown, so a panel without cycleOn never reports cycling.
bool Shown(const engine::Handle<engine::ui::Button>& face) {
    return face && face->Owner().ActiveSelf();
}

void SetShown(const engine::Handle<engine::ui::Button>& face, bool shown) {
    if (face) face->Owner().SetActive(shown);
}

}  // namespace

bool UI_VistriumAnimations::LoopIsOn() const {
    return loopOff && !loopOff->Owner().ActiveSelf();
}

bool UI_VistriumAnimations::CyclingIsOn() const {
    return Shown(cycleOn);
}

// Without a host, or once it is gone, routines run on the panel itself.
engine::Component& UI_VistriumAnimations::Host() {
    engine::Component* host = routineHost.Get();
    return host ? *host : *this;
}

void UI_VistriumAnimations::ConfigureAnimations(const Clips& clips, Animation* anim,
                                                engine::SceneObject*) {
    // Returns before anything is stored, so clipTracks stays absent and a later call with an
    // animation can still configure the panel.
    if (anim == nullptr) return;
    if (clipTracks) {
        engine::log::Warning(
            "The animation panel is configured already; its rows stay as they are");
        return;
    }
    animation = anim;
    configuredClips = clips;
    anim->playAutomatically = false;
    anim->Stop();

    // The listeners capture handles instead of raw pointers, since a button can be clicked after
    // the panel, a row or the animation is gone.
    engine::Handle<UI_VistriumAnimations> self = this;
    engine::Handle<Animation> animHandle = anim;
    // Clicking loopOn, the face shown while loop is on, ends what is playing: this listener stops
    // the animation, and each row adds one that turns its own toggle off.
    if (loopOn) {
        loopOn->onClick.AddListener([animHandle] {
            if (animHandle) animHandle->Stop();
        });
    }
    // From here the panel counts as configured, even if the row template turns out to be missing,
    // and a second call is refused.
    clipTracks.emplace();
    engine::SceneObject* parent = animationTrack ? animationTrack->Parent() : nullptr;
    for (const std::shared_ptr<AnimationClip>& clip : clips) {
        if (!clip) continue;
        engine::SceneObject* copy =
            engine::Prefabs::Instantiate(GetWorld(), animationTrackPrefab, parent);
        if (copy == nullptr) {
            engine::log::Error("The clip row template " + animationTrackPrefab + " is missing");
            break;
        }
        // Counts the rows built, not the clips seen, so a null clip leaves no gap: A, null, B
        // become Clip_1 at y 0 and Clip_2 at y -60.
        const std::size_t index = clipTracks->size();
        // Named by position: a clip's name may hold anything, a path's parts may not.
        copy->name = "Clip_" + std::to_string(index + 1);
        if (auto* rect = copy->GetComponent<engine::ui::RectTransform>())
            rect->SetAnchoredPosition({0.0f, -TRACK_SPACING * static_cast<float>(index)});
        auto* track = copy->GetComponent<UI_VistriumAnimationTrack>();
        if (track == nullptr) track = &copy->AddComponent<UI_VistriumAnimationTrack>();
        track->animationName = clip->name;
        if (track->label) track->label->text = engine::ui::Text::Escape(clip->name);
        track->toggle = copy->GetComponent<engine::ui::Toggle>();
        engine::Handle<UI_VistriumAnimationTrack> trackHandle = track;
        if (engine::ui::Toggle* toggle = track->toggle.Get()) {
            // Listeners the toggle already had are dropped, so that this panel's handler is the
            // one that reacts.
            toggle->onValueChanged.RemoveAllListeners();
            toggle->onValueChanged.AddListener([self, trackHandle](bool on) {
                if (self && trackHandle) self->OnClipToggled(*trackHandle, on);
            });
        }
        clipTracks->push_back({clip, trackHandle});

        if (loopOn) {
            loopOn->onClick.AddListener([trackHandle] {
                if (trackHandle && trackHandle->toggle) trackHandle->toggle->SetIsOn(false);
            });
        }
        // The cycleOff face is clicked to switch cycling on, so it locks the row against hand use;
        // cycleOn is clicked to switch it off and unlocks the row.
        if (cycleOff) {
            cycleOff->onClick.AddListener([self, trackHandle] {
                if (self && trackHandle) self->SetTrackLocked(*trackHandle, true);
            });
        }
        if (cycleOn) {
            cycleOn->onClick.AddListener([self, trackHandle] {
                if (self && trackHandle) self->SetTrackLocked(*trackHandle, false);
            });
        }
        copy->SetActive(true);
    }
    if (animationGroup) animationGroup->SetActive(true);
    StartCycle();
}

void UI_VistriumAnimations::StartCycle() {
    // A routine starts only on an active component; a panel configured while hidden starts its
    // cycle when it is first shown, before anyone can switch cycling on.
    cycle = Host().StartRoutine(CycleAnimations(configuredClips, animation),
                                engine::RoutineLifetime::UntilDestroyed);
}

void UI_VistriumAnimations::OnEnable() {
    // The running check keeps a second cycle from starting each time the panel is shown again.
    if (IsConfigured() && !Host().IsRoutineRunning(cycle)) StartCycle();
}

void UI_VistriumAnimations::OnClipToggled(UI_VistriumAnimationTrack& track, bool on) {
    Animation* anim = animation.Get();
    if (anim == nullptr) return;
    if (!on) {
        ShowFirstFrame(track);
        return;
    }
    // The clip is taken out and added again under its name, with the wrap mode set in between, so
    // that it is registered with the loop state read at this moment.
    anim->RemoveClip(track.animationName);
    std::shared_ptr<AnimationClip> clip;
    for (const std::shared_ptr<AnimationClip>& candidate : configuredClips) {
        if (candidate && candidate->name == track.animationName) {
            clip = candidate;
            break;
        }
    }
    if (!clip) return;
    clip->wrapMode = LoopIsOn() ? engine::gltf::WrapMode::Loop : engine::gltf::WrapMode::Once;
    anim->AddClip(clip, track.animationName);
    // Set before the play starts, so that when an older row turns off, ShowFirstFrame sees this
    // row as the newest and leaves its clip running.
    lastStarted = &track;
    // Cycling plays each clip once whatever the loop switch says; the cycle repeats the list.
    const bool loop = !Shown(loopOff) && Shown(cycleOff);
    track.play.Start(Host(), PlayAnimation(clip, animation, &track, loop),
                     engine::RoutineLifetime::UntilDestroyed);
}

void UI_VistriumAnimations::ShowFirstFrame(UI_VistriumAnimationTrack& track) {
    Animation* anim = animation.Get();
    if (anim == nullptr) return;
    // A newer row's clip is playing: the older row's end must not stop it (playing a clip stops
    // every other one), so it leaves the animation alone.
    UI_VistriumAnimationTrack* newest = lastStarted.Get();
    if (newest != nullptr && newest != &track && newest->toggle && newest->toggle->IsOn()) return;
    const std::string& name = track.animationName;
    // Sample has to come between Play and Stop: it applies the rewound clip's pose at once, and
    // Stop then leaves the model standing in it.
    anim->Rewind(name);
    anim->Play(name);
    anim->Sample();
    anim->Stop(name);
}

engine::Routine<> UI_VistriumAnimations::PlayAnimation(std::shared_ptr<AnimationClip> clip,
                                                       engine::Handle<Animation> anim,
                                                       engine::Handle<UI_VistriumAnimationTrack> t,
                                                       bool loop) {
    // The routine may run on another component than the panel, so it checks the panel too.
    engine::Handle<UI_VistriumAnimations> self = this;
    if (!anim || !t) co_return;
    anim->Play(t->animationName);
    engine::log::Info("The animation panel plays \"" + t->animationName + "\"" +
                      (loop ? " in a loop" : " once"));
    // A looping play needs no timed end: the clip's wrap mode repeats it and the toggle stays on
    // until something turns it off.
    if (loop) {
        co_await engine::NextFrame{};
        co_return;
    }
    co_await engine::WaitForSeconds{clip->Length()};
    // Any of the three may have been destroyed during the wait, so they are checked again. Turning
    // the toggle off then runs OnClipToggled, which puts back the first frame.
    if (!self || !anim || !t) co_return;
    if (t->toggle) t->toggle->SetIsOn(false);
    co_await engine::NextFrame{};
}

engine::Routine<> UI_VistriumAnimations::CycleAnimations(Clips clips,
                                                         engine::Handle<Animation> anim) {
    // The coroutine uses the panel's members, so gone() is checked after every wait before the
    // panel is touched again. Inside the wait condition it also comes first, before CyclingIsOn is
    // called on the panel.
    engine::Handle<UI_VistriumAnimations> self = this;
    auto gone = [self, anim] { return !self || !anim; };
    while (true) {
        co_await engine::WaitUntil{[self, gone] { return gone() || self->CyclingIsOn(); }};
        if (gone()) co_return;
        const std::int64_t passStart = GetWorld().Time().frameCount;
        for (const std::shared_ptr<AnimationClip>& clip : clips) {
            if (!clip || !clipTracks) continue;
            // Cycling was switched off during the previous clip: that clip's wait has run out, and
            // the rest of the list is skipped.
            if (Shown(cycleOff)) break;
            UI_VistriumAnimationTrack* track = nullptr;
            for (const ClipTrack& entry : *clipTracks) {
                if (entry.clip == clip) track = entry.track.Get();
            }
            if (track == nullptr || !track->toggle) continue;
            // A toggle left on before cycling began would not report turning on again.
            if (track->toggle->IsOn()) track->toggle->SetIsOn(false);
            // Turning the toggle on starts the play through its listener; this routine only keeps
            // the time. With clips of 2 and 3 seconds, the second toggle turns on after about 2
            // seconds and the pass ends after about 5.
            track->toggle->SetIsOn(true);
            co_await engine::WaitForSeconds{clip->Length()};
            if (gone()) co_return;
        }
        // With loop off, one pass ends cycling and the routine goes back to waiting. With loop on,
        // the faces stay as they are and the next pass starts while cycleOn is still shown.
        if (!LoopIsOn()) EndCycleMode();
        // Every pass takes at least a frame, so a list of zero-length clips (or none) cannot
        // hold the frame loop with loop and cycling on.
        if (GetWorld().Time().frameCount == passStart) {
            co_await engine::NextFrame{};
            if (gone()) co_return;
        }
    }
}

// Hiding cycleOn is what makes the routine wait again. The rows are unlocked here because no click
// on cycleOn did it; their toggles keep their values.
void UI_VistriumAnimations::EndCycleMode() {
    SetShown(cycleOn, false);
    SetShown(cycleOff, true);
    if (!clipTracks) return;
    for (const ClipTrack& entry : *clipTracks) {
        if (entry.track) SetTrackLocked(*entry.track, false);
    }
}

// Locking only blocks the user's input and shows the overlay; the cycle still switches a locked
// toggle through SetIsOn.
void UI_VistriumAnimations::SetTrackLocked(UI_VistriumAnimationTrack& track, bool locked) {
    if (track.toggle) track.toggle->interactable = !locked;
    if (track.disabled) track.disabled->SetActive(locked);
}

// The faces are reset first, so a running cycle finds cycleOff shown after its current wait and
// stops its pass. On a panel never configured only the faces change.
void UI_VistriumAnimations::ResetAll() {
    SetShown(loopOff, true);
    SetShown(loopOn, false);
    SetShown(cycleOff, true);
    SetShown(cycleOn, false);
    if (!clipTracks) return;
    for (const ClipTrack& entry : *clipTracks) {
        UI_VistriumAnimationTrack* track = entry.track.Get();
        if (track == nullptr) continue;
        SetTrackLocked(*track, false);
        if (track->toggle) track->toggle->SetIsOn(false);
    }
}

void UI_VistriumAnimations::DescribeState(nlohmann::json& state) const {
    state["configured"] = IsConfigured();
    state["loop"] = LoopIsOn();
    state["cycling"] = CyclingIsOn();
}
