// Input actions read from the simulated headset: phases of buttons and values, disabling in
// progress, the strongest binding, and devices that disconnect.

#include "engine/xr/InputAction.h"
#include "engine/xr/SimulatedXRRuntime.h"

#include <gtest/gtest.h>

#include <string>

namespace engine::xr {
namespace {

// GoogleTest builds a new fixture for each test, so every test starts with an empty phase log and
// a fresh simulated headset. The log is compared as a whole, which checks order and count
// together.
class InputActionTest : public ::testing::Test {
protected:
    // Records each phase as a letter: s(tarted), p(erformed), c(anceled).
    void Watch(InputAction& action) {
        action.started.AddListener([this](const CallbackContext&) { phases += 's'; });
        action.performed.AddListener([this](const CallbackContext&) { phases += 'p'; });
        action.canceled.AddListener([this](const CallbackContext&) { phases += 'c'; });
    }

    SimulatedXRRuntime runtime;
    std::string phases;
};

TEST_F(InputActionTest, ButtonStartsAndPerformsPastItsPressPointAndCancelsBelowRelease) {
    InputAction trigger("Trigger", InputActionType::Button,
                        {{XRNode::RightHand, "trigger", ControlPart::Value}});
    Watch(trigger);
    trigger.Enable();
    struct Step {
        float value;
        const char* phases;
        bool pressed;
    };
    // The phases column is cumulative, because the log is not cleared between steps. The press and
    // release thresholds differ: 0.3 on the way up does not press, yet 0.4 on the way down keeps
    // the button pressed, and only 0.2 cancels. The last step shows that a full second cycle can
    // follow the first.
    const Step steps[] = {{0.3f, "", false},    {0.6f, "sp", true},   {0.9f, "sp", true},
                          {0.4f, "sp", true},   {0.2f, "spc", false}, {0.0f, "spc", false},
                          {1.0f, "spcsp", true}};
    for (const Step& step : steps) {
        runtime.SetValue(XRNode::RightHand, "trigger", step.value);
        trigger.Update(&runtime);
        EXPECT_EQ(phases, step.phases) << step.value;
        EXPECT_EQ(trigger.IsPressed(), step.pressed) << step.value;
    }
}

TEST_F(InputActionTest, ValuePerformsOnEachChangeAndDisablingInProgressCancels) {
    InputAction move("Move", InputActionType::Value,
                     {{XRNode::LeftHand, "thumbstick", ControlPart::Axis}});
    Watch(move);
    move.Enable();
    runtime.SetStick(XRNode::LeftHand, {0.05f, 0.05f});  // inside the dead zone
    move.Update(&runtime);
    EXPECT_EQ(phases, "");
    runtime.SetStick(XRNode::LeftHand, {0.0f, 1.0f});
    move.Update(&runtime);
    // A second update with the stick unmoved must add nothing: the first gives "sp", this one no
    // letter, and the move to (0.5, 0.5) the final "p".
    move.Update(&runtime);
    runtime.SetStick(XRNode::LeftHand, {0.5f, 0.5f});
    move.Update(&runtime);
    EXPECT_EQ(phases, "spp");
    // Disabling raises canceled at once, without waiting for an update, and resets the value to
    // zero.
    move.Disable();
    EXPECT_EQ(phases, "sppc");
    EXPECT_EQ(move.ReadVector2(), glm::vec2(0.0f));
    move.Update(&runtime);
    EXPECT_EQ(phases, "sppc") << "a disabled action raises nothing";
    move.Enable();
    // The stick was never let go, so the enabled action finds it at (0.5, 0.5) and begins a new
    // cycle.
    move.Update(&runtime);
    EXPECT_EQ(phases, "sppcsp") << "a stick still held starts again";
}

TEST_F(InputActionTest, StrongestBindingWinsAndAGoneDeviceReadsZero) {
    InputAction scroll("Scroll", InputActionType::Value,
                       {{XRNode::LeftHand, "thumbstick", ControlPart::AxisY},
                        {XRNode::RightHand, "thumbstick", ControlPart::AxisY}});
    scroll.Enable();
    runtime.SetStick(XRNode::LeftHand, {0.0f, 0.4f});
    runtime.SetStick(XRNode::RightHand, {0.0f, -0.9f});
    scroll.Update(&runtime);
    // Strength is judged by magnitude while the sign is kept: 0.9 beats 0.4, so the result is
    // -0.9.
    EXPECT_FLOAT_EQ(scroll.ReadFloat(), -0.9f);
    runtime.SetConnected(XRNode::RightHand, false);
    scroll.Update(&runtime);
    // With the right hand gone its binding no longer counts, and the left stick's 0.4 takes over.
    EXPECT_FLOAT_EQ(scroll.ReadFloat(), 0.4f);
    scroll.Update(nullptr);
    EXPECT_FLOAT_EQ(scroll.ReadFloat(), 0.0f);
}

TEST_F(InputActionTest, ListenerThatDisablesTheActionStopsItsPhases) {
    InputAction aim("Aim", InputActionType::Button,
                    {{XRNode::RightHand, "thumbstick", ControlPart::AxisY}});
    Watch(aim);
    // Added after the listeners of Watch, so "s" is logged before the disable logs "c". The
    // disable happens inside Update, which must then drop the performed phase it was about to
    // raise.
    aim.started.AddListener([&](const CallbackContext&) { aim.Disable(); });
    aim.Enable();
    runtime.SetStick(XRNode::RightHand, {0.0f, 1.0f});
    aim.Update(&runtime);
    EXPECT_EQ(phases, "sc") << "started, then canceled by the disable; no performed after it";
    EXPECT_FALSE(aim.Enabled());
}

TEST(SimulatedXRRuntimeTest, ControllersListedInConnectionOrderAndTrackingIsPerDevice) {
    SimulatedXRRuntime runtime;
    EXPECT_EQ(runtime.DisplaySubsystemCount(), 1);
    auto controllers = runtime.DevicesWithCharacteristics(characteristics::CONTROLLER);
    ASSERT_EQ(controllers.size(), 2u);
    EXPECT_EQ(controllers[0]->Node(), XRNode::LeftHand);
    // Dropping and reconnecting the left hand moves it behind the right one, which shows that the
    // list does not follow the order of the nodes.
    runtime.SetConnected(XRNode::LeftHand, false);
    runtime.SetConnected(XRNode::LeftHand, true);
    controllers = runtime.DevicesWithCharacteristics(characteristics::CONTROLLER);
    EXPECT_EQ(controllers[0]->Node(), XRNode::RightHand) << "a reconnected device comes last";
    runtime.SetTracked(XRNode::Head, false);
    EXPECT_FALSE(runtime.Device(XRNode::Head)->isTracked);
    EXPECT_TRUE(runtime.Device(XRNode::LeftHand)->isTracked);
    EXPECT_FALSE(runtime.SetButton(XRNode::Head, "trigger", true)) << "a headset has no trigger";
}

}  // namespace
}  // namespace engine::xr
