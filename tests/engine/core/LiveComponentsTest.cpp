/*
 * Checks a list, kept per component type and per world, of the components that are currently
 * enabled. Components enter and leave it through their own OnEnable and OnDisable, so disabling,
 * deactivating the owner and destroying it all take them out by the same path.
 */
#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/LiveComponents.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Listed : public Component {
protected:
    void OnEnable() override { LiveComponents<Listed>::Add(*this); }
    void OnDisable() override { LiveComponents<Listed>::Remove(*this); }
};

TEST(LiveComponentsTest, HoldsEachWorldsEnabledComponentsInTheOrderTheyCameLive) {
    ManualClock clock;
    World world{clock};
    World other{clock};
    auto& first = world.CreateObject("First").AddComponent<Listed>();
    auto& second = world.CreateObject("Second").AddComponent<Listed>();
    auto& elsewhere = other.CreateObject("Elsewhere").AddComponent<Listed>();
    EXPECT_THAT(LiveComponents<Listed>::In(world), ElementsAre(&first, &second));
    EXPECT_THAT(LiveComponents<Listed>::In(other), ElementsAre(&elsewhere));

    first.SetEnabled(false);
    EXPECT_THAT(LiveComponents<Listed>::In(world), ElementsAre(&second));
    // Coming back appends at the end, so the order turns from first, second into second, first.
    // Update order is different: there a component regains its old place.
    first.SetEnabled(true);
    EXPECT_THAT(LiveComponents<Listed>::In(world), ElementsAre(&second, &first));

    second.Owner().SetActive(false);
    EXPECT_THAT(LiveComponents<Listed>::In(world), ElementsAre(&first));
    world.Destroy(first.Owner());
    EXPECT_THAT(LiveComponents<Listed>::In(world), IsEmpty());
    // Both worlds use the same static list type, so this confirms that the changes in one left the
    // other's entries alone.
    EXPECT_THAT(LiveComponents<Listed>::In(other), ElementsAre(&elsewhere));
}

}  // namespace
}  // namespace engine
