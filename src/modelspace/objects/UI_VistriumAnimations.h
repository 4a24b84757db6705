#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/gltf/Forward.h"
#include "engine/ui/Forward.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class UI_VistriumAnimationTrack;

// The animation panel of a model's outliner row: one toggle row per clip of the model, a loop
// switch and a cycle switch, over the model's legacy animation component. A clip plays while its
// toggle is on: once (its toggle then turns itself off) or, with loop on, until its toggle is
// turned off; turning a toggle off puts the model back to the clip's first frame. Cycling plays
// every clip once in list order, and over and over with loop on. The state is this headset's own.
//
// The outliner's rows reach the panel through two stable entry points: ConfigureAnimations, once,
// for a model with at least one clip, and ResetAll, from the row's reset, also on a panel that
// was never configured (the shared scene wires both into UI_SceneObject::pipeline). The template
// "Prefabs/UI_VistriumAnimations" (AnimationPanelPrefabs.h) is the panel with its switch faces and
// clip-row template wired.
class UI_VistriumAnimations : public engine::Component {
public:
    using Clips = std::vector<std::shared_ptr<engine::gltf::AnimationClip>>;

    struct ClipTrack {
        std::shared_ptr<engine::gltf::AnimationClip> clip;
        engine::Handle<UI_VistriumAnimationTrack> track;
    };

    // Scene-set parts. The switch state is the visibility of the faces: loop is on exactly when
    // `loopOff` is inactive, cycling exactly when `cycleOn` is active.
    engine::Handle<engine::SceneObject> animationGroup;
    engine::Handle<engine::ui::Button> loopOff;
    engine::Handle<engine::ui::Button> loopOn;
    engine::Handle<engine::ui::Button> cycleOff;
    engine::Handle<engine::ui::Button> cycleOn;
    // The clip-row template (inactive); copies go under its parent.
    engine::Handle<engine::SceneObject> animationTrack;
    std::string animationTrackPrefab = "Prefabs/UI_VistriumAnimationTrack";
    // Where the play and cycle routines run: a component that stays active while the outliner
    // is hidden (the model manager in the shared scene). None: the panel itself, where they go
    // on while it is hidden once started. Either way they end when the panel or the animation
    // component is gone.
    engine::Handle<engine::Component> routineHost;

    // The clip rows in list order; absent until the panel is configured.
    std::optional<std::vector<ClipTrack>> clipTracks;

    // Builds one row per clip under the row template's parent, stops `anim` from playing on its
    // own, shows the panel's body and starts the cycle routine. Without `anim` the panel stays
    // unconfigured and hidden. `objectDropdown` is the outliner row; it is not used.
    void ConfigureAnimations(const Clips& clips, engine::gltf::Animation* anim,
                             engine::SceneObject* objectDropdown);
    // Loop and cycling off; every clip toggle unlocked and off, so a playing clip goes back to
    // its first frame and stands still.
    void ResetAll();

    bool LoopIsOn() const;
    bool CyclingIsOn() const;
    bool IsConfigured() const { return clipTracks.has_value(); }

    // Plays `clip` on `anim`; played once, it turns `t` off after the clip's length.
    engine::Routine<> PlayAnimation(std::shared_ptr<engine::gltf::AnimationClip> clip,
                                    engine::Handle<engine::gltf::Animation> anim,
                                    engine::Handle<UI_VistriumAnimationTrack> t, bool loop);
    // Waits for cycling to be switched on, then turns each clip's toggle on in turn for the
    // clip's length; with loop off the cycle switch returns to off after the last clip.
    engine::Routine<> CycleAnimations(Clips clips, engine::Handle<engine::gltf::Animation> anim);

    void DescribeState(nlohmann::json& state) const override;

protected:
    void OnEnable() override;

private:
    void StartCycle();
    void OnClipToggled(UI_VistriumAnimationTrack& track, bool on);
    void ShowFirstFrame(UI_VistriumAnimationTrack& track);
    void EndCycleMode();
    void SetTrackLocked(UI_VistriumAnimationTrack& track, bool locked);
    engine::Component& Host();

    engine::Handle<engine::gltf::Animation> animation;
    Clips configuredClips;
    engine::RoutineId cycle;
    // The row whose toggle was turned on last: while it is on, an older row turning off leaves
    // the animation alone.
    engine::Handle<UI_VistriumAnimationTrack> lastStarted;
};
