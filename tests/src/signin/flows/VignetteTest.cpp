/*
 * Checks how ORVELVignette recenters the player and keeps its fade states, in a small world with
 * an origin, a camera below it and a target. The tests pose the camera or target, then call
 * Recenter directly or step the world with a tracking input, and read back the origin's pose and
 * the animator's FADE_IN flag. The fade events are invoked by hand, and SignedAngle is checked
 * without a world.
 */
#include "src/rig/comfort/ORVELVignette.h"

#include "engine/core/Clock.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Animator.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace {

// Member order matters: the world is built on `clock`, and the references after it are initialized
// from objects the world creates.
struct Rig {
    engine::ManualClock clock;
    engine::World world{clock};
    engine::SceneObject& origin = world.CreateObject("XRRig");
    engine::SceneObject& camera = world.CreateObject("MainCamera", &origin);
    engine::SceneObject& target = world.CreateObject("Target");
    engine::ui::Animator& animator = camera.AddComponent<engine::ui::Animator>();
    ORVELVignette& vignette = camera.AddComponent<ORVELVignette>();

    Rig() {
        vignette.playerXROrigin = &origin;
        vignette.headCamera = &camera;
        vignette.recenterTarget = &target;
        // The first frame runs once the three references are set, so the component already has
        // them in it.
        world.Step(0.02);
    }
};

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST(ORVELVignetteTest, RecenterPutsTheHeadAboveTheTargetFacingItsHeading) {
    struct Case {
        const char* name;
        glm::quat head;  // the head's turn within the origin
        // False when the head's forward is vertical: it then has no heading to line up, and the
        // origin must keep its rotation.
        bool turns;
    };
    const glm::vec3 up{0, 1, 0};
    const std::vector<Case> cases = {
        {"looking ahead", glm::quat(1, 0, 0, 0), true},
        {"looking back and left", glm::angleAxis(glm::radians(-150.0f), up), true},
        {"looking straight down", glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)), false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        Rig rig;
        // The sideways 0.3 makes the turn and the move depend on each other. Looking ahead, the
        // origin turns 90 degrees, which swings the offset to (0, 1.6, -0.3), so the origin must
        // end at (5, 0, 2.3) to put the head at (5, 1.6, 2).
        rig.camera.transform.localPosition = {0.3f, 1.6f, 0.0f};
        rig.camera.transform.localRotation = item.head;
        rig.target.transform.localPosition = {5.0f, 0.0f, 2.0f};
        rig.target.transform.localRotation = glm::angleAxis(glm::radians(90.0f), up);  // faces +x
        glm::quat originBefore = rig.origin.transform.Rotation();
        rig.vignette.Recenter();
        ExpectNear(rig.camera.transform.Position(), {5.0f, 1.6f, 2.0f});
        EXPECT_NEAR(rig.origin.transform.Position().y, 0.0f, 1e-5f);
        // At -150 degrees the head faces about (-0.5, 0, -0.87), so the origin has to turn by 240
        // degrees, the same as -120, to bring it to +x.
        if (item.turns) {
            glm::vec3 forward = rig.camera.transform.Forward();
            forward.y = 0;
            ExpectNear(glm::normalize(forward), {1.0f, 0.0f, 0.0f});
        } else {
            // For unit quaternions a dot product of 1 means the same rotation.
            EXPECT_NEAR(glm::dot(rig.origin.transform.Rotation(), originBefore), 1.0f, 1e-5f);
        }
        EXPECT_TRUE(rig.vignette.spawnFadeIn);
        EXPECT_TRUE(rig.animator.GetBool(ORVELVignette::FADE_IN));
    }
}

TEST(ORVELVignetteTest, RecentersOnceWhenTrackingComesUpAndLaterRecentersDoNotFade) {
    Rig rig;
    bool tracking = false;
    // The lambda reads the local by reference, so the test switches tracking on between frames.
    rig.vignette.trackingStateInput = [&tracking] { return tracking; };
    rig.target.transform.localPosition = {2.0f, 0.0f, 0.0f};
    rig.world.Step(0.02);
    EXPECT_FALSE(rig.vignette.spawnFadeIn);
    tracking = true;
    rig.world.Step(0.02);
    EXPECT_TRUE(rig.vignette.spawnFadeIn);
    // The camera has no offset in this test, so the origin lands exactly on the target's x.
    EXPECT_NEAR(rig.origin.transform.Position().x, 2.0f, 1e-5f);
    rig.target.transform.localPosition = {7.0f, 0.0f, 0.0f};
    rig.world.Step(0.02);
    EXPECT_NEAR(rig.origin.transform.Position().x, 2.0f, 1e-5f) << "no second recenter by itself";
    rig.vignette.FadeOut();
    EXPECT_FALSE(rig.animator.GetBool(ORVELVignette::FADE_IN));
    // A recenter by hand still moves the origin, but once the spawn fade has happened it leaves
    // FADE_IN as FadeOut set it.
    rig.vignette.Recenter();
    EXPECT_NEAR(rig.origin.transform.Position().x, 7.0f, 1e-5f);
    EXPECT_FALSE(rig.animator.GetBool(ORVELVignette::FADE_IN)) << "a transport fades in itself";
}

TEST(ORVELVignetteTest, FadeEventsTrackTheFadeStates) {
    Rig rig;
    int started = 0, ended = 0;
    rig.vignette.fadeInStarted.AddListener([&] { ++started; });
    rig.vignette.fadeOutEnded.AddListener([&] { ++ended; });
    EXPECT_TRUE(rig.vignette.fadedOut);
    EXPECT_FALSE(rig.vignette.fadedIn);
    // The start of a fade-in only raises its event; the two flags change when a fade ends.
    rig.vignette.InvokeFadeInStartEvents();
    EXPECT_TRUE(rig.vignette.fadedOut) << "still dark until the fade-in ends";
    rig.vignette.InvokeFadeInEndEvents();
    EXPECT_TRUE(rig.vignette.fadedIn);
    EXPECT_FALSE(rig.vignette.fadedOut);
    rig.vignette.InvokeFadeOutEndEvents();
    EXPECT_FALSE(rig.vignette.fadedIn);
    EXPECT_TRUE(rig.vignette.fadedOut);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(ended, 1);
}

TEST(ORVELVignetteTest, SignedAngleFollowsTheUpComponentOfTheCrossProduct) {
    const glm::vec3 up{0, 1, 0};
    // The cross product of +z and +x is (0, 1, 0), along `up`, hence +90; swapping the arguments
    // flips it and the sign. A zero vector has no direction and must give 0, not NaN.
    EXPECT_NEAR(ORVELVignette::SignedAngle({0, 0, 1}, {1, 0, 0}, up), 90.0f, 1e-3f);
    EXPECT_NEAR(ORVELVignette::SignedAngle({1, 0, 0}, {0, 0, 1}, up), -90.0f, 1e-3f);
    EXPECT_NEAR(ORVELVignette::SignedAngle({0, 0, 0}, {1, 0, 0}, up), 0.0f, 1e-6f);
}

}  // namespace
