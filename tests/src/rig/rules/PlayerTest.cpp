// The player rig's body and transport: the capsule against head heights, grab types by tag and
// hand, and the transport's fade, move and fade-in, also without a destination or vignette.

#include "tests/src/rig/rules/RigWorld.h"

#include "src/rig/comfort/ORVELVignette.h"
#include "src/rig/player/ORVELPlayerManager.h"
#include "src/rig/player/ORVELTransportOutput.h"
#include "src/rig/player/ORVELTransportPlayer.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/CharacterController.h"
#include "engine/xr/Camera.h"
#include "engine/xr/LocomotionMediator.h"
#include "engine/xr/XRGrabInteractable.h"
#include "engine/xr/XRInteractor.h"
#include "engine/xr/XROrigin.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace rig_test {
namespace {

using engine::xr::XRNode;

// Checks the player's body and its transport on a full rig, with head poses coming from the
// simulated runtime. The capsule and grab tests build a new rig per row, run a frame or two so
// that the player manager picks up the head or the tagged objects, and then read its fields. The
// transport tests share a fixture that waits for the first fade-in, start a transport and follow
// it frame by frame through head position, vignette flags and the locomotion object.
TEST(ORVELPlayerManagerTest, CapsuleFollowsTheHeadHeightAndStandsUnderIt) {
    struct Row {
        glm::vec3 head;  // in the tracking space
        float height;
    };
    // The capsule is 0.15 m taller than the head's height: 1.60 gives 1.75 and 0.30 gives 0.45.
    // The low last row shows that no larger minimum height applies there.
    const Row rows[] = {
        {{0.0f, 1.60f, 0.0f}, 1.75f}, {{0.3f, 1.20f, -0.2f}, 1.35f}, {{0.0f, 0.30f, 0.0f}, 0.45f}};
    for (const Row& row : rows) {
        RigWorld headset;
        headset.runtime.SetPose(XRNode::Head, row.head, glm::quat(1, 0, 0, 0));
        // The head takes its pose in a frame's update; the next physics step sizes the capsule.
        headset.Frame(0.02);
        headset.Frame(0.02);
        auto& capsule = *headset.rig.playerManager->playerCharacterController;
        EXPECT_NEAR(capsule.Height(), row.height, 1e-4f) << row.head.y;
        // The centre is half the height plus the skin width, which puts the capsule's bottom one
        // skin width above the floor: 0.875 plus the skin for a height of 1.75.
        EXPECT_NEAR(capsule.Center().y, row.height * 0.5f + capsule.skinWidth, 1e-4f);
        // A head that leans or walks within the tracking space takes the capsule along sideways.
        EXPECT_NEAR(capsule.Center().x, row.head.x, 1e-4f);
        EXPECT_NEAR(capsule.Center().z, row.head.z, 1e-4f);
    }
}

TEST(ORVELPlayerManagerTest, GrabTypeByTagAndTheHandNamedByTheInteractorsParent) {
    struct Row {
        const char* tag;
        const char* parent;
        const char* left;
        const char* right;
    };
    // "LeftHand" and "Left" count as the left hand. The match is case-sensitive, so "leftHand"
    // falls to the right. The other hand keeps "Grip", and so do both for an unknown tag.
    const Row rows[] = {
        {"ORVEL Writing Grabbable", "LeftHand", "WritingState", "Grip"},
        {"ORVEL Writing Grabbable", "RightHand", "Grip", "WritingState"},
        {"ORVEL Writing Grabbable", "leftHand", "Grip", "WritingState"},
        {"ORVEL Round Grabbable", "Left", "RoundGState", "Grip"},
        {"ORVEL SCylinder Grabbable", "Right", "Grip", "SmallGState"},
        {"Untagged", "Left", "Grip", "Grip"},
    };
    for (const Row& row : rows) {
        RigWorld headset;
        engine::SceneObject& pen = headset.world.CreateObject("Pen");
        pen.tag = row.tag;
        auto& grab = pen.AddComponent<engine::xr::XRGrabInteractable>();
        engine::SceneObject& hand = headset.world.CreateObject(row.parent);
        // The interactor sits on a child object, since the hand is told by the parent's name, not
        // by its own.
        auto& interactor = headset.world.CreateObject("Interactor", &hand)
                               .AddComponent<engine::xr::XRInteractor>();
        // The manager gathers tagged objects in a frame, so the pen must exist with its tag and
        // grabbable before this one.
        headset.Frame();
        grab.BeginSelect(interactor);
        auto& player = *headset.rig.playerManager;
        EXPECT_EQ(player.leftGrabType, row.left) << row.tag << " " << row.parent;
        EXPECT_EQ(player.rightGrabType, row.right) << row.tag << " " << row.parent;
        grab.EndSelect(interactor);
        EXPECT_EQ(player.leftGrabType, row.left) << "a release keeps the grab type";
    }
}

TEST(ORVELPlayerManagerTest, TaggedObjectsWithoutAGrabbableOrLaterOnesAreNotGathered) {
    RigWorld headset;
    engine::SceneObject& plain = headset.world.CreateObject("Plain");
    plain.tag = "ORVEL Round Grabbable";
    headset.Frame();
    // Gathering happens once. An object that has the tag but no grabbable must not stop it from
    // completing.
    EXPECT_TRUE(headset.rig.playerManager->gotGrabbables);
    engine::SceneObject& late = headset.world.CreateObject("Late");
    late.tag = "ORVEL Round Grabbable";
    auto& grab = late.AddComponent<engine::xr::XRGrabInteractable>();
    auto& hand = headset.world.CreateObject("LeftHand");
    auto& interactor =
        headset.world.CreateObject("I", &hand).AddComponent<engine::xr::XRInteractor>();
    headset.Frame();
    grab.BeginSelect(interactor);
    // The tag and the hand would give "RoundGState"; it stays "Grip" because the object came after
    // the gathering.
    EXPECT_EQ(headset.rig.playerManager->leftGrabType, "Grip");
}

class TransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SceneObject& output = headset.world.CreateObject("KZNOutput");
        output.transform.localPosition = {3.0f, 0.0f, -2.0f};
        // The output faces +x, a quarter turn from the start, so a transport that ignored the
        // heading would be noticed.
        output.transform.localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
        destination = &output.AddComponent<ORVELTransportOutput>();
        control = &headset.world.CreateObject("KZNButton").AddComponent<ORVELTransportPlayer>();
        control->transportOutput = destination;
        // The first fade-in ends, as on a headset that came up.
        headset.Frames(45);
        // A transport begun during the first fade-in would blur the two fades; if this fails, the
        // test body does not run.
        ASSERT_TRUE(vignette().fadedIn);
    }
    ORVELVignette& vignette() { return *headset.rig.vignette; }
    // Locomotion is switched through the active flag of the object that carries the mediator.
    bool LocomotionOn() { return headset.rig.locomotion->Owner().ActiveSelf(); }
    glm::vec3 Head() { return headset.rig.camera->GetTransform().Position(); }

    RigWorld headset;
    ORVELTransportOutput* destination = nullptr;
    ORVELTransportPlayer* control = nullptr;
};

TEST_F(TransportTest, FadesOutMovesToTheOutputFacingItsHeadingAndFadesBackIn) {
    const glm::vec3 before = Head();
    control->TransportPlayer();
    // Locomotion is already off when the call returns, so the user cannot walk during the
    // fade-out.
    EXPECT_FALSE(LocomotionOn());
    headset.Frame();
    EXPECT_NEAR(glm::length(Head() - before), 0.0f, 1e-4f) << "nothing moves while fading out";
    bool moved = false;
    // The loop ends in the first frame with movement, so the checks inside see the state of that
    // very frame. The limit of 60 keeps a transport that never moves from running on.
    for (int frame = 0; frame < 60 && !moved; ++frame) {
        headset.Frame();
        // One centimetre is far above rounding noise and far below the trip of about 3.6 m.
        moved = glm::length(Head() - before) > 0.01f;
        if (moved) {
            EXPECT_TRUE(vignette().fadedOut) << "it moves only once faded out";
            EXPECT_FALSE(control->transportPlayer);
            EXPECT_TRUE(LocomotionOn());
        }
    }
    ASSERT_TRUE(moved);
    // The head itself must land over the output, not the rig's origin. Its height is left
    // unchecked.
    EXPECT_NEAR(Head().x, 3.0f, 1e-3f);
    EXPECT_NEAR(Head().z, -2.0f, 1e-3f);
    glm::vec3 forward = headset.rig.camera->GetTransform().Forward();
    // A heading of 90 degrees points along +x.
    EXPECT_NEAR(forward.x, 1.0f, 1e-3f);
    headset.Frames(45);
    EXPECT_TRUE(vignette().fadedIn);
}

TEST_F(TransportTest, WithoutADestinationOrVignetteTheUserGetsTheViewAndLocomotionBack) {
    // Created before the transports, so that their messages are captured.
    engine::LogCapture log;
    const glm::vec3 before = Head();
    control->transportOutput.Reset();
    control->TransportPlayer();
    // Twice the 45 frames that the fixture allows for a fade-in, leaving room for a fade-out and
    // the fade back in.
    headset.Frames(90);
    EXPECT_NEAR(glm::length(Head() - before), 0.0f, 1e-4f);
    EXPECT_TRUE(LocomotionOn());
    EXPECT_TRUE(vignette().fadedIn);
    // The missing destination is reported in the log, while the user stays in place and gets the
    // view back.
    EXPECT_NE(log.Text().find("no destination"), std::string::npos);

    control->transportOutput = destination;
    control->playerVignette.Reset();
    control->player = headset.rig.rig;  // found, but the vignette is gone
    // From here on vignette() must not be called, as it would dereference the destroyed component.
    headset.world.Destroy(vignette().Owner());
    headset.Frame();
    control->TransportPlayer();
    // One frame is enough: without a vignette there is no fade to wait for, so the request is
    // dropped and locomotion returns.
    headset.Frame();
    EXPECT_TRUE(LocomotionOn());
    EXPECT_FALSE(control->transportPlayer);
    EXPECT_NE(log.Text().find("no vignette"), std::string::npos);
}

}  // namespace
}  // namespace rig_test
