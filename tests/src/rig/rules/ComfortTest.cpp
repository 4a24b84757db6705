// The follow behaviours: which axes the lazy follow copies, the soft locks' easing, overshoot and
// angle wrap, and that no zero or broken rotation is ever applied.

#include "src/rig/comfort/ComfortMath.h"
#include "src/rig/comfort/ORVELLazyFollow.h"
#include "src/rig/comfort/ORVELSoftCameraLock.h"
#include "src/rig/comfort/UI_SoftCameraLock.h"

#include "engine/core/Clock.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/xr/Camera.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace rig_test {
namespace {

// Drives the follow components by hand: a test poses a head and a panel in an otherwise empty
// world, adds one component to the panel, runs frames and reads the panel's pose back. Time moves
// through Frame alone, so speed times the frame's seconds gives the easing factor, and the
// expected poses can be worked out on paper. The two objects have no parent, so their local and
// world poses agree.
class ComfortTest : public ::testing::Test {
protected:
    // The clock moves before the world steps, and by the same amount, so code reading the clock
    // and code using the step's length agree on the time.
    void Frame(double seconds) {
        clock.Advance(seconds);
        world.Step(seconds);
    }
    // In degrees. The expected yaws, 90, 120 and 180, lie well away from 0, where a tiny rotation
    // error could show up as a jump of 360.
    float Yaw(const engine::SceneObject& object) {
        return comfort::EulerAngles(object.transform.Rotation()).y;
    }

    // Declaration order matters: the world is built on the clock, and the two objects are
    // references into the world.
    engine::ManualClock clock;
    engine::World world{clock};
    engine::SceneObject& head = world.CreateObject("Head");
    engine::SceneObject& panel = world.CreateObject("Panel");
};

TEST_F(ComfortTest, LazyFollowCopiesOnlyTheFlaggedAxes) {
    struct Row {
        bool x, y, z;
        glm::vec3 expected;
    };
    // An unflagged axis is expected at 0. The panel starts at (1, 1, 1), so a kept coordinate
    // would show as 1 and fail the row.
    const Row rows[] = {{true, false, false, {4.0f, 0.0f, 0.0f}},
                        {false, true, false, {0.0f, 2.0f, 0.0f}},
                        {true, true, true, {4.0f, 2.0f, -3.0f}}};
    for (const Row& row : rows) {
        panel.transform.localPosition = {1.0f, 1.0f, 1.0f};
        head.transform.localPosition = {4.0f, 2.0f, -3.0f};
        auto& follow = panel.AddComponent<ORVELLazyFollow>();
        follow.followTarget = &head;
        follow.followPosition = true;
        follow.xPosition = row.x;
        follow.yPosition = row.y;
        follow.zPosition = row.z;
        // The jump is checked with no frame in between, so neither speed nor elapsed time enters
        // into the result.
        follow.JumpToTarget();
        glm::vec3 at = panel.transform.Position();
        EXPECT_NEAR(glm::length(at - row.expected), 0.0f, 1e-5f) << row.x << row.y << row.z;
        // A step of no length follows the removal, so the next row adds its component after the
        // world has moved on from this one.
        world.Destroy(follow);
        Frame(0.0);
    }
}

TEST_F(ComfortTest, LazyFollowEasesAtMostAllTheWayAndTurnsOnlyToAUsableRotation) {
    head.transform.localPosition = {2.0f, 0.0f, 0.0f};
    head.transform.localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    panel.transform.localPosition = {0.0f, 0.0f, 2.0f};
    auto& follow = panel.AddComponent<ORVELLazyFollow>();
    follow.followTarget = &head;
    follow.followPosition = true;
    follow.xPosition = follow.yPosition = follow.zPosition = true;
    follow.followRotation = true;  // no axis flagged: nothing to turn to
    // With speed 1 the easing factor equals the frame's seconds: 0.5 s goes half way.
    follow.followSpeed = 1.0f;
    Frame(0.5);
    glm::vec3 halfway = panel.transform.Position();
    // Along the arc from (0,0,2) to (2,0,0): the length stays 2.
    EXPECT_NEAR(glm::length(halfway), 2.0f, 1e-4f);
    // Half of the 90 degree arc is 45 degrees, so x is 2 * sin 45 = 1.414. A straight blend would
    // pass through (1, 0, 1), with x at 1 and a length of 1.414.
    EXPECT_NEAR(halfway.x, std::sqrt(2.0f), 1e-3f);
    // Compared exactly: with no axis flagged the rotation must not be written even as a
    // near-identity.
    EXPECT_EQ(panel.transform.Rotation(), glm::quat(1, 0, 0, 0));
    follow.yRotation = true;
    // Without the clamp the panel would go five times the distance and end up far past the target.
    Frame(5.0);  // factor 5, clamped to 1
    EXPECT_NEAR(glm::length(panel.transform.Position() - glm::vec3(2, 0, 0)), 0.0f, 1e-4f);
    EXPECT_NEAR(Yaw(panel), 90.0f, 1e-2f);
    // The eased rotation must stay a unit quaternion, or the panel would scale and shear.
    EXPECT_NEAR(glm::length(panel.transform.Rotation()), 1.0f, 1e-5f);
}

TEST_F(ComfortTest, OrbitTurnsFrom350To10DegreesThroughTheAnglesBetween) {
    head.transform.localRotation = glm::angleAxis(glm::radians(10.0f), glm::vec3(0, 1, 0));
    panel.transform.localRotation = glm::angleAxis(glm::radians(350.0f), glm::vec3(0, 1, 0));
    auto& lock = panel.AddComponent<UI_SoftCameraLock>();
    lock.trackedCamera = &head;
    lock.orbitOnly = true;
    // Speed 1 over 0.5 s gives factor 0.5, so the yaw is (350 + 10) / 2 = 180. The short way
    // across 0 would give 0 instead.
    lock.speed = 1.0f;
    Frame(0.5);
    EXPECT_NEAR(Yaw(panel), 180.0f, 0.05f) << "half way along 350..10 as numbers";
    EXPECT_EQ(panel.transform.Position(), glm::vec3(0.0f)) << "orbit only turns";
}

TEST_F(ComfortTest, PanelSettlesInFrontOfAStillHeadAndOvershootsWithALargeStep) {
    head.transform.localPosition = {0.0f, 1.6f, 0.0f};
    panel.transform.localPosition = {0.0f, 1.6f, 3.0f};
    auto& lock = panel.AddComponent<UI_SoftCameraLock>();
    lock.trackedCamera = &head;
    // 200 frames are 3.3 s. At the default speed, 5 per second going by the factor below, a frame
    // closes about 8% of the gap, so the 2 m at the start shrink far below the tolerance.
    for (int frame = 0; frame < 200; ++frame) Frame(1.0 / 60.0);
    EXPECT_NEAR(glm::length(panel.transform.Position() - glm::vec3(0, 1.6f, 1.0f)), 0.0f, 1e-3f);
    // The panel's forward points away from the head, the same way the head looks, not back at it.
    EXPECT_NEAR(glm::dot(panel.transform.Forward(), glm::vec3(0, 0, 1)), 1.0f, 1e-4f);

    panel.transform.localPosition = {0.0f, 1.6f, 3.0f};
    // From z = 3 towards z = 1 with factor 1.5: 3 + 1.5 * (1 - 3) = 0. The factor is not clamped
    // here, unlike in the lazy follow.
    Frame(0.3);  // factor 1.5: past the point 1 m ahead
    EXPECT_LT(panel.transform.Position().z, 1.0f - 0.5f);
}

TEST_F(ComfortTest, APanelOnTheHeadKeepsItsRotation) {
    head.transform.localPosition = {0.0f, 1.6f, 0.0f};
    panel.transform.localPosition = head.transform.localPosition;
    const glm::quat turned = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
    panel.transform.localRotation = turned;
    auto& lock = panel.AddComponent<UI_SoftCameraLock>();
    lock.trackedCamera = &head;
    // With no depth the target is the head's own position, so head and panel coincide and there is
    // no direction to build a facing from. The old rotation has to survive exactly.
    lock.depthOffset = 0.0f;
    Frame(0.1);
    EXPECT_EQ(panel.transform.Rotation(), turned);
}

TEST_F(ComfortTest, HeightAndHeadingLockFollowsTheHeadButNotBelowItsLimit) {
    auto& camera = head.AddComponent<engine::xr::Camera>();
    head.transform.localPosition = {0.0f, 0.8f, 0.0f};
    head.transform.localRotation = glm::angleAxis(glm::radians(120.0f), glm::vec3(0, 1, 0));
    panel.transform.localPosition = {1.0f, 2.0f, 1.0f};
    auto& lock = panel.AddComponent<ORVELSoftCameraLock>();
    // This lock takes the camera component, where UI_SoftCameraLock takes the scene object.
    lock.trackedCamera = &camera;
    lock.limitYLow = 1.2f;
    lock.SetVerticalTracking(true);
    lock.SetHorizontalTracking(true);
    Frame(1.0);  // factor 1: all the way
    // The head is at 0.8, below the limit of 1.2, so the limit becomes the height to follow.
    EXPECT_NEAR(lock.yPosition, 1.2f, 1e-5f);
    EXPECT_NEAR(panel.transform.Position().y, 1.2f, 1e-3f);
    // Only height and heading are tracked: x keeps its 1.0 although the head is at 0.
    EXPECT_NEAR(panel.transform.Position().x, 1.0f, 1e-3f);
    EXPECT_NEAR(Yaw(panel), 120.0f, 0.05f);
}

}  // namespace
}  // namespace rig_test
