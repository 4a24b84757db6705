/*
 * Checks that a scene object's world placement follows from the local values along its parent
 * chain, in both directions, and that two ways of reading it agree. Each test builds its own world
 * and clock, links objects through the parent argument of CreateObject, sets local values and
 * compares what the objects then report.
 */
#include "engine/core/World.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace engine {
namespace {

// Allows 1e-5 per axis, since turning by a rounded quaternion leaves small errors. The tolerance
// is absolute, so it suits small coordinates.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(TransformTest, WorldValuesComposeThroughTheParentChain) {
    ManualClock clock;
    World world(clock);
    SceneObject& parent = world.CreateObject("Parent");
    parent.transform.localPosition = {1, 0, 0};
    parent.transform.localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    parent.transform.localScale = glm::vec3(2.0f);
    SceneObject& child = world.CreateObject("Child", &parent);
    child.transform.localPosition = {0, 0, 1};

    // 90 degrees about up turns forward (z) into right (x); scale 2 doubles the offset.
    ExpectNear(child.transform.Position(), {3, 0, 0});
    ExpectNear(child.transform.Forward(), {1, 0, 0});
    ExpectNear(child.transform.LossyScale(), {2, 2, 2});
    ExpectNear(parent.transform.InverseTransformPoint({3, 0, 0}), {0, 0, 1});

    // SetPosition takes a world position and has to undo the parent: (1, 4, 0) less (1, 0, 0) is
    // (0, 4, 0), the turn about y leaves that alone, and scale 2 halves it to (0, 2, 0).
    child.transform.SetPosition({1, 4, 0});
    ExpectNear(child.transform.Position(), {1, 4, 0});
    ExpectNear(child.transform.localPosition, {0, 2, 0});
}

// One walk gives what the two reads give, to the bit, at every depth of a chain with turns and
// uneven scales.
TEST(TransformTest, WorldPlacementIsTheMatrixAndTheRotationOfTheTwoReads) {
    ManualClock clock;
    World world(clock);
    SceneObject& root = world.CreateObject("Root");
    root.transform.localPosition = {1, 2, 3};
    root.transform.localRotation = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
    root.transform.localScale = {2, 1, 0.5f};
    SceneObject& middle = world.CreateObject("Middle", &root);
    middle.transform.localPosition = {-0.3f, 0.7f, 5};
    middle.transform.localRotation =
        glm::angleAxis(glm::radians(-65.0f), glm::normalize(glm::vec3(1, 0.2f, 0)));
    middle.transform.localScale = glm::vec3(0.001f);
    SceneObject& leaf = world.CreateObject("Leaf", &middle);
    leaf.transform.localPosition = {120, -40, 0.25f};
    leaf.transform.localRotation = glm::angleAxis(glm::radians(12.5f), glm::vec3(0, 0, 1));
    for (const SceneObject* object : {&root, &middle, &leaf}) {
        SCOPED_TRACE(object->name);
        const Transform::Placement placement = object->transform.WorldPlacement();
        // Compared without tolerance: the same product grouped in another order can round
        // differently and fail here.
        EXPECT_EQ(placement.toWorld, object->transform.LocalToWorldMatrix());
        EXPECT_EQ(placement.rotation, object->transform.Rotation());
    }
}

}  // namespace
}  // namespace engine
