#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Event.h"
#include "engine/ui/Forward.h"

#include <glm/vec3.hpp>

#include <functional>

// Darkens and reveals the view by animation, and recenters the rig: once when head tracking
// first comes up, and for each transport. The fades are the animator's bool parameters
// "Fade In" and "Fade Out"; the fade clips call the four Invoke... operations at their start and
// end.
class ORVELVignette : public engine::Component {
public:
    static constexpr const char* FADE_IN = "Fade In";
    static constexpr const char* FADE_OUT = "Fade Out";

    // The rig's tracking space, and its camera, the head.
    engine::Handle<engine::SceneObject> playerXROrigin;
    engine::Handle<engine::SceneObject> headCamera;
    // In progress while head tracking is available (the tracking-state input action).
    std::function<bool()> trackingStateInput;
    // Taken from this object on the first frame.
    engine::Handle<engine::ui::Animator> vignetteAnimator;
    // The first recenter and fade-in have happened; desktop mode sets it from outside.
    bool spawnFadeIn = false;
    bool fadedIn = false;
    bool fadedOut = true;
    engine::ui::Event<> fadeInStarted;
    engine::ui::Event<> fadeInEnded;
    engine::ui::Event<> fadeOutStarted;
    engine::ui::Event<> fadeOutEnded;
    // Where and facing which way the rig recenters; the XR origin itself when not set.
    engine::Handle<engine::SceneObject> recenterTarget;

    // "Fade Out" off, then "Fade In" on.
    void FadeIn();
    // "Fade In" off, then "Fade Out" on.
    void FadeOut();
    // Moves the origin so that the head stands above the target at the origin's new floor
    // height (the target's), turned to the target's heading; fades in the first time.
    void Recenter();

    void InvokeFadeInStartEvents();
    void InvokeFadeInEndEvents();
    void InvokeFadeOutStartEvents();
    void InvokeFadeOutEndEvents();

    // The signed angle in degrees about `axis` that turns `from` onto `to`; 0 when either is
    // (nearly) zero.
    static float SignedAngle(const glm::vec3& from, const glm::vec3& to, const glm::vec3& axis);

    void DescribeState(nlohmann::json& state) const override;

protected:
    void Start() override;
    void Update() override;
};
