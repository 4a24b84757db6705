// The desk's mouse and keys as the simulated headset's poses, buttons and sticks.

#include "engine/xr/DesktopHeadsetControls.h"
#include "engine/xr/SimulatedXRRuntime.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

namespace engine::xr {
namespace {

glm::vec3 Forward(const XRInputDevice& device) {
    return device.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
}

TEST(DesktopHeadsetControlsTest, TheHeadTurnsAndTheRayRunsThroughThePointer) {
    SimulatedXRRuntime runtime;
    DesktopHeadsetControls desk;
    const glm::vec3 eyes = runtime.Mutable(XRNode::Head).position;

    DesktopInput input;
    input.headTurn = {90.0f, 0.0f};
    desk.Apply(input, runtime);
    const XRInputDevice& head = runtime.Mutable(XRNode::Head);
    EXPECT_EQ(head.position, eyes) << "turning does not move the head";
    EXPECT_LT(glm::distance(Forward(head), glm::vec3(1, 0, 0)), 1e-5f) << "a yaw to the right";

    // Pointing up and right of the view's middle: the ray leaves from before the eyes that way.
    input = {};
    input.pointerDirection = glm::normalize(glm::vec3(0.0f, 0.5f, 1.0f));
    desk.Apply(input, runtime);
    const XRInputDevice& hand = runtime.Mutable(XRNode::RightHand);
    const glm::vec3 expected = head.rotation * input.pointerDirection;
    EXPECT_LT(glm::distance(Forward(hand), expected), 1e-4f);
    EXPECT_LT(glm::distance(hand.position, eyes + expected * DesktopHeadsetControls::HAND_DISTANCE),
              1e-4f);

    // The pitch stops short of straight up or down.
    input = {};
    input.headTurn = {0.0f, 500.0f};
    desk.Apply(input, runtime);
    EXPECT_FLOAT_EQ(desk.Pitch(), DesktopHeadsetControls::MAX_PITCH);
}

TEST(DesktopHeadsetControlsTest, ButtonsKeysAndTheWheelReachTheControllers) {
    SimulatedXRRuntime runtime;
    DesktopHeadsetControls desk;
    DesktopInput input;
    input.trigger = true;
    input.grip = true;
    input.leftStick = {-1.0f, 1.0f};
    input.rightStickX = 1.0f;
    input.scroll = -1.0f;
    desk.Apply(input, runtime);
    const XRInputDevice& right = runtime.Mutable(XRNode::RightHand);
    const XRInputDevice& left = runtime.Mutable(XRNode::LeftHand);
    EXPECT_TRUE(right.Button("trigger")->pressed);
    EXPECT_TRUE(right.Button("grip")->pressed);
    EXPECT_EQ(*left.Axis("thumbstick"), glm::vec2(-1.0f, 1.0f));
    EXPECT_EQ(*right.Axis("thumbstick"), glm::vec2(1.0f, -1.0f));

    // A wheel notch holds the stick for a few frames, then it comes back; released buttons let go.
    input = {};
    for (int frame = 0; frame < 2; ++frame) desk.Apply(input, runtime);
    EXPECT_EQ(runtime.Mutable(XRNode::RightHand).Axis("thumbstick")->y, -1.0f);
    for (int frame = 0; frame < 3; ++frame) desk.Apply(input, runtime);
    EXPECT_EQ(*runtime.Mutable(XRNode::RightHand).Axis("thumbstick"), glm::vec2(0.0f));
    EXPECT_FALSE(runtime.Mutable(XRNode::RightHand).Button("trigger")->pressed);
    EXPECT_FALSE(runtime.Mutable(XRNode::RightHand).Button("grip")->pressed);
}

}  // namespace
}  // namespace engine::xr
