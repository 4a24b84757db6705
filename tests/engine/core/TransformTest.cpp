/*
 * Checks that world position, direction and scale are built up through the parent, and that
 * setting a world position works back to the right local one.
 */
#include "engine/core/World.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace engine {
namespace {

// The tolerance absorbs the float rounding that sines, cosines and quaternion products bring in.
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
    // The way back: minus the parent's position gives (2,0,0), turned back (0,0,2), halved
    // (0,0,1).
    ExpectNear(parent.transform.InverseTransformPoint({3, 0, 0}), {0, 0, 1});

    child.transform.SetPosition({1, 4, 0});
    ExpectNear(child.transform.Position(), {1, 4, 0});
    // The offset from the parent is (0,4,0). A turn about y leaves it alone, and scale 2 halves
    // it.
    ExpectNear(child.transform.localPosition, {0, 2, 0});
}

}  // namespace
}  // namespace engine
