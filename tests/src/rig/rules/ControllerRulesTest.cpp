// The controller input rules on the real rig: which actions the rules leave enabled, the hover
// and locomotion interplay, first enable against re-enable, and the teleport ray swap.

#include "tests/src/rig/rules/RigWorld.h"

#include "src/rig/input/ORVELControllerManager.h"

#include "engine/core/SceneObject.h"
#include "engine/xr/InputAction.h"
#include "engine/xr/NearFarInteractor.h"
#include "engine/xr/UIHoverEventArgs.h"
#include "engine/xr/XRRayInteractor.h"

#include <gtest/gtest.h>

namespace rig_test {
namespace {

using engine::xr::XRNode;

// Runs the right hand's controller manager on a full rig and checks which actions and interactors
// it leaves on. Input comes in two ways: stick positions set on the runtime, which take effect in
// the next Frame, and direct calls to the manager's handlers, whose effect is read back at once.
// Many tests start with a Frame because the manager applies its rules for the first time there.
// The state is compared as a string of six digits, so one check also catches an action that should
// have stayed off.
constexpr const char* RIGHT_RAY = "RightController/TeleportInteractor";
constexpr const char* RIGHT_NEAR_FAR = "RightController/NearFarInteractor";

class ControllerRulesTest : public ::testing::Test {
protected:
    ORVELControllerManager& manager() { return *headset.rig.rightManager; }
    // Looks the action up under the right hand's prefix. The left hand's actions are not examined
    // by these tests.
    bool Enabled(const char* action) {
        return headset.Action(std::string("Right/") + action).Enabled();
    }
    // Move, teleport, cancel, turn, snap turn, UI scroll.
    std::string Live() {
        // One digit per action in the order of the list below: "011010" means teleport, cancel and
        // snap turn are on, while move, smooth turn and scrolling are off.
        std::string live;
        for (const char* name :
             {"Move", "Teleport Mode", "Teleport Mode Cancel", "Turn", "Snap Turn", "UI Scroll"})
            live += Enabled(name) ? "1" : "0";
        return live;
    }
    // Calls the handler directly, without a frame, so a test sees what the event itself changes.
    void Hover(bool scrollable) {
        engine::xr::UIHoverEventArgs args;
        args.deviceModel.isScrollable = scrollable;
        manager().OnUIHoverEntered(args);
    }
    void Unhover() { manager().OnUIHoverExited({}); }

    RigWorld headset;
};

TEST_F(ControllerRulesTest, LocomotionTableForEachSmoothMotionAndSmoothTurn) {
    struct Row {
        bool smoothMotion;
        bool smoothTurn;
        const char* live;  // move, teleport, cancel, turn, snap turn, UI scroll
    };
    // The manager's start has to run before the table is checked; see the test of the first enable
    // below.
    headset.Frame();
    // Smooth motion turns off teleporting and both kinds of turning on this hand, so smoothTurn
    // makes no difference in the last two rows. Without it, smoothTurn picks one of the two turn
    // actions.
    const Row rows[] = {{false, false, "011010"},
                        {false, true, "011100"},
                        {true, false, "100000"},
                        {true, true, "100000"}};
    for (const Row& row : rows) {
        manager().smoothMotion = row.smoothMotion;
        manager().smoothTurn = row.smoothTurn;
        // Setting the fields is followed by an explicit call, so the rows need no frames between
        // them.
        manager().UpdateLocomotionInputActions();
        EXPECT_EQ(Live(), row.live) << row.smoothMotion << row.smoothTurn;
    }
}

TEST_F(ControllerRulesTest, HoveringAScrollablePanelSwapsLocomotionForScrolling) {
    headset.Frame();
    // The starting state equals the table's row with smooth motion and smooth turn both off.
    ASSERT_EQ(Live(), "011010");
    Hover(true);
    EXPECT_EQ(Live(), "000001");
    Unhover();
    EXPECT_EQ(Live(), "011010");
    // Not scrollable, or scrolling not allowed: only scrolling stays off.
    Hover(false);
    EXPECT_EQ(Live(), "011010");
    // The flag stands for a hover that took the stick over for scrolling, not for any hover: it
    // stays false here although the pointer is on a panel.
    EXPECT_FALSE(manager().hoveringScrollableUI);
    Unhover();
    manager().UIScrolling = false;
    Hover(true);
    EXPECT_EQ(Live(), "011010");
    EXPECT_FALSE(manager().hoveringScrollableUI);
}

TEST_F(ControllerRulesTest, HoverDuringASmoothTurnWaitsForTheTurnToEnd) {
    // Smooth turn is chosen so that a held stick keeps a locomotion user registered over several
    // frames; the idle state is then "011100".
    manager().smoothTurn = true;
    manager().UpdateLocomotionInputActions();
    headset.Frame();
    struct Step {
        const char* what;
        float stickX;
        int hover;  // 1 enter scrollable, -1 exit, 0 nothing
        const char* live;
        std::size_t users;
    };
    // In the second step the hover arrives while one user is registered, so nothing changes.
    // Releasing the stick drops the count to 0, and the waiting hover takes effect without a new
    // hover event.
    const Step steps[] = {
        {"turn starts", 1.0f, 0, "011100", 1},
        {"hover while turning", 1.0f, 1, "011100", 1},
        {"turn released over the panel", 0.0f, 0, "000001", 0},
        {"leave the panel", 0.0f, -1, "011100", 0},
    };
    for (const Step& step : steps) {
        // The stick is set before the hover call but is read in the Frame after it. The handler
        // therefore meets the users left by the previous step.
        headset.runtime.SetStick(XRNode::RightHand, {step.stickX, 0.0f});
        if (step.hover == 1) Hover(true);
        if (step.hover == -1) Unhover();
        headset.Frame();
        EXPECT_EQ(Live(), step.live) << step.what;
        EXPECT_EQ(manager().locomotionUsers.size(), step.users) << step.what;
    }
}

TEST_F(ControllerRulesTest, FirstEnableWaitsForTheFirstFrameAndReEnableAppliesAtOnce) {
    // The test builds this rig itself, so that it can look at the actions before any frame has
    // run.
    RigWorld fresh(false);
    PlayerRigParts rig = BuildPlayerRig(fresh.world);
    ORVELControllerManager& right = *rig.rightManager;
    auto& move = *rig.actions->Find("Right/Move");
    // The action manager enables every action; the rules have not run yet.
    EXPECT_TRUE(move.Enabled());
    // startCalled tells the first enable from later ones: until it is set, enabling does not apply
    // the rules.
    EXPECT_FALSE(right.startCalled);
    fresh.Frame();
    EXPECT_TRUE(right.startCalled);
    EXPECT_FALSE(move.Enabled()) << "the right hand teleports";

    right.SetEnabled(false);
    // Enabled by hand to plant a state that the rules would not allow; the re-enable must undo it
    // with no frame in between.
    move.Enable();
    EXPECT_TRUE(move.Enabled()) << "a disabled manager leaves the actions alone";
    right.SetEnabled(true);
    EXPECT_FALSE(move.Enabled()) << "a re-enable applies the rules before any frame";
}

TEST_F(ControllerRulesTest, AimingSwapsTheInteractorsAndTheRayGoesOffOneFrameAfterRelease) {
    headset.Frame();
    EXPECT_FALSE(headset.Active(RIGHT_RAY));
    // Pushing the stick forward starts the aim, and the two interactors trade places within a
    // single frame.
    headset.runtime.SetStick(XRNode::RightHand, {0.0f, 1.0f});
    headset.Frame();
    EXPECT_TRUE(headset.Active(RIGHT_RAY));
    EXPECT_FALSE(headset.Active(RIGHT_NEAR_FAR));

    headset.runtime.SetStick(XRNode::RightHand, {0.0f, 0.0f});
    headset.Frame();
    EXPECT_TRUE(headset.Active(RIGHT_NEAR_FAR));
    // For this one frame both interactors are active; the ray's switch-off is held back until the
    // next.
    EXPECT_TRUE(headset.Active(RIGHT_RAY)) << "still on in the frame of the release";
    headset.Frame();
    EXPECT_FALSE(headset.Active(RIGHT_RAY));

    // A cancel and a new aim before the next frame: the pending switch-off is dropped.
    manager().OnStartTeleport({});
    manager().OnCancelTeleport({});
    manager().OnStartTeleport({});
    // A leftover switch-off would act in this frame. It would take the ray away while near-far is
    // already off, leaving the hand with neither.
    headset.Frame();
    EXPECT_TRUE(headset.Active(RIGHT_RAY));
    EXPECT_FALSE(headset.Active(RIGHT_NEAR_FAR));

    // A cancel while not aiming: near-far on at once, the ray off at the next frame.
    manager().OnCancelTeleport({});
    EXPECT_TRUE(headset.Active(RIGHT_NEAR_FAR));
    headset.Frame();
    EXPECT_FALSE(headset.Active(RIGHT_RAY));
}

TEST_F(ControllerRulesTest, DisablingMidAimOrMidHoverLeavesNothingStuck) {
    headset.Frame();
    headset.runtime.SetStick(XRNode::RightHand, {0.0f, 1.0f});
    headset.Frame();
    // An aim counts as a locomotion user just as a turn does.
    ASSERT_EQ(manager().locomotionUsers.size(), 1u);
    // Set directly, because a hover event during the aim would be held back and leave the flag
    // false.
    manager().hoveringScrollableUI = true;
    // Disabling cleans up within the call. The ray goes off at once here, not one frame later as
    // after a release, since a disabled manager may get no further frame.
    manager().SetEnabled(false);
    EXPECT_TRUE(headset.Active(RIGHT_NEAR_FAR));
    EXPECT_FALSE(headset.Active(RIGHT_RAY));
    EXPECT_TRUE(manager().locomotionUsers.empty());
    EXPECT_FALSE(manager().hoveringScrollableUI);

    // The stick returns to centre while the manager is disabled, so the clean state below has to
    // come from the disabling, not from handling the release.
    headset.runtime.SetStick(XRNode::RightHand, {0.0f, 0.0f});
    headset.Frame();
    manager().SetEnabled(true);
    EXPECT_EQ(Live(), "011010") << "no hover and no users: locomotion as the rules say";
}

TEST_F(ControllerRulesTest, UnsetReferencesAreNeverTouched) {
    RigWorld fresh(false);
    PlayerRigParts rig = BuildPlayerRig(fresh.world);
    ORVELControllerManager& right = *rig.rightManager;
    auto& move = *rig.actions->Find("Right/Move");
    // The two kinds of unset reference: a null pointer here, and below a reference object that
    // holds no action. Code that checks just the pointer would fail on the second.
    right.moveInput.reset();
    right.turnInput = std::make_shared<engine::xr::InputActionReference>();  // holds no action
    fresh.Frame();
    // The action manager switched Move on. With the reference set, the first frame switches it
    // off, as in the first-enable test.
    EXPECT_TRUE(move.Enabled()) << "the rules no longer name it";
    // Neither the call that turns everything off nor a direct request on the empty reference may
    // fail or reach Move.
    right.DisableAllLocomotion();
    right.SetInputActionState(right.turnInput, true);
    EXPECT_TRUE(move.Enabled());
    // Re-enabling subscribes nothing for the unset references and fails nothing.
    right.SetEnabled(false);
    right.SetEnabled(true);
    EXPECT_TRUE(move.Enabled());
}

}  // namespace
}  // namespace rig_test
