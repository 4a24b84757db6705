/*
 * Turns one frame of desk input into head and hand poses and controller readings of the simulated
 * runtime. The head is posed first, because the pointer direction is relative to it and the right
 * hand is placed from both.
 */
#include "engine/xr/DesktopHeadsetControls.h"

#include "engine/xr/SimulatedXRRuntime.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace engine::xr {

void DesktopHeadsetControls::Apply(const DesktopInput& input, SimulatedXRRuntime& runtime) {
    yaw = std::fmod(yaw + input.headTurn.x, 360.0f);
    // Positive pitch looks down; at 70 a further 20 stops at 80.
    pitch = std::clamp(pitch + input.headTurn.y, -MAX_PITCH, MAX_PITCH);
    const glm::quat head = glm::normalize(glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)) *
                                          glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0)));
    const glm::vec3 headPosition = runtime.Mutable(XRNode::Head).position;
    runtime.SetPose(XRNode::Head, headPosition, head);

    glm::vec3 pointer = input.pointerDirection;
    if (glm::length(pointer) < 1e-6f) pointer = {0.0f, 0.0f, 1.0f};
    const glm::vec3 aim = head * glm::normalize(pointer);
    const glm::vec3 hand = headPosition + aim * HAND_DISTANCE;
    // Near the vertical, the y axis is almost parallel to the aim and gives no usable sideways
    // axis, so z replaces it.
    const glm::vec3 up = std::abs(aim.y) > 0.999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    runtime.SetPose(XRNode::RightHand, hand, glm::quatLookAtLH(aim, up));

    runtime.SetValue(XRNode::RightHand, "trigger", input.trigger ? 1.0f : 0.0f);
    runtime.SetButton(XRNode::RightHand, "grip", input.grip);
    runtime.SetStick(XRNode::LeftHand, input.leftStick);
    if (input.scroll != 0.0f) {
        scrollDirection = input.scroll > 0.0f ? 1.0f : -1.0f;
        scrollFrames = 3;
    }
    // Read before the countdown, so the notch's own frame is the first of three.
    const float scrollY = scrollFrames > 0 ? scrollDirection : 0.0f;
    if (scrollFrames > 0) --scrollFrames;
    runtime.SetStick(XRNode::RightHand, {input.rightStickX, scrollY});
}

}  // namespace engine::xr
