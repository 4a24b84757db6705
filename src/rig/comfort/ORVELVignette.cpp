/*
 * Recentres the player on a target and drives the vignette's fades through two animator flags.
 * Update polls the tracking input until the first Recenter, which also starts the opening fade;
 * later calls of Recenter move the player without fading. FadeIn and FadeOut merely request a
 * fade, while the Invoke methods record its end and tell the listeners.
 */
#include "src/rig/comfort/ORVELVignette.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Animator.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Compared with a squared length, so it stands for a flattened forward shorter than 1e-5.
constexpr float VERTICAL_NOISE = 1e-10f;

}  // namespace

void ORVELVignette::Start() {
    vignetteAnimator = Owner().GetComponent<engine::ui::Animator>();
    // Without a target of its own, the player is recentred on where the origin stands.
    if (!recenterTarget && playerXROrigin) recenterTarget = playerXROrigin;
}

void ORVELVignette::Update() {
    // Recenter sets spawnFadeIn, so the input is no longer asked afterwards.
    if (trackingStateInput && !spawnFadeIn && trackingStateInput()) Recenter();
}

void ORVELVignette::FadeIn() {
    if (!vignetteAnimator) return;
    // The opposite flag is cleared first, so the animator is not given both at once.
    vignetteAnimator->SetBool(FADE_OUT, false);
    vignetteAnimator->SetBool(FADE_IN, true);
}

void ORVELVignette::FadeOut() {
    if (!vignetteAnimator) return;
    vignetteAnimator->SetBool(FADE_IN, false);
    vignetteAnimator->SetBool(FADE_OUT, true);
}

float ORVELVignette::SignedAngle(const glm::vec3& from, const glm::vec3& to,
                                 const glm::vec3& axis) {
    // A zero vector has no direction and gives 0, which Recenter relies on when the head has no
    // heading.
    float denominator = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denominator < 1e-15f) return 0.0f;
    float cosine = std::clamp(glm::dot(from, to) / denominator, -1.0f, 1.0f);
    float angle = std::acos(cosine) * 57.29578f;
    // Positive is a turn from `from` to `to` about the axis: +z to +x about +y is +90, the sense
    // glm::angleAxis uses.
    float sign = glm::dot(axis, glm::cross(from, to)) >= 0.0f ? 1.0f : -1.0f;
    return angle * sign;
}

void ORVELVignette::Recenter() {
    if (playerXROrigin && headCamera && recenterTarget) {
        engine::Transform& origin = playerXROrigin->transform;
        engine::Transform& head = headCamera->transform;
        engine::Transform& target = recenterTarget->transform;
        // Positions are copied before anything moves, because target and origin may be the same
        // object.
        glm::vec3 camera = head.Position();
        glm::vec3 originPosition = origin.Position();
        glm::vec3 targetPosition = target.Position();
        // Offsets the origin by the head's place within it: with the origin at x 1, the head at
        // 1.5 and the target at 5, the origin goes to 4.5. Height is the target's, so the head
        // keeps its own height above the origin.
        origin.SetPosition({targetPosition.x - (camera.x - originPosition.x), targetPosition.y,
                            targetPosition.z - (camera.z - originPosition.z)});

        glm::vec3 headForward = head.Forward();
        glm::vec3 targetForward = target.Forward();
        headForward.y = 0.0f;
        targetForward.y = 0.0f;
        // A head looking straight up or down leaves only rounding noise of a float rotation
        // after flattening; that is no heading.
        if (glm::dot(headForward, headForward) < VERTICAL_NOISE) headForward = glm::vec3(0.0f);
        const glm::vec3 up{0.0f, 1.0f, 0.0f};
        float angle = SignedAngle(headForward, targetForward, up);

        // Turn the origin about the vertical through the head, so the head keeps its place.
        glm::vec3 pivot = head.Position();
        glm::quat turn = glm::angleAxis(glm::radians(angle), up);
        origin.SetPosition(pivot + turn * (origin.Position() - pivot));
        origin.SetRotation(glm::normalize(turn * origin.Rotation()));
    }
    // Outside the check above, so the first fade is requested even when an object needed for
    // recentring is absent.
    if (!spawnFadeIn) {
        FadeIn();
        spawnFadeIn = true;
    }
}

void ORVELVignette::InvokeFadeInStartEvents() {
    fadeInStarted.Invoke();
}

void ORVELVignette::InvokeFadeInEndEvents() {
    // Both flags change before the event, so listeners already see the finished state.
    fadedIn = true;
    fadedOut = false;
    fadeInEnded.Invoke();
}

void ORVELVignette::InvokeFadeOutStartEvents() {
    fadeOutStarted.Invoke();
}

void ORVELVignette::InvokeFadeOutEndEvents() {
    fadedIn = false;
    fadedOut = true;
    fadeOutEnded.Invoke();
}

void ORVELVignette::DescribeState(nlohmann::json& state) const {
    // Says that the opening fade was requested; fadedIn says that a fade in has ended.
    state["spawnFadeIn"] = spawnFadeIn;
    state["fadedIn"] = fadedIn;
    state["fadedOut"] = fadedOut;
}
