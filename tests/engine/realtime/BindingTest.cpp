/*
 * Tests how views bind components to models, using a headset connected to an in-process room.
 * Objects are created before or after the join, and stepping the headset's world carries out the
 * connection and the binding. The tests then look at model keys, ownership and the binding changes
 * that the probe components recorded. Keys have the form "v.<view id>.<index>", with the index
 * counted separately for each view.
 */
#include "engine/core/Log.h"
#include "engine/realtime/InProcessRoomServer.h"

#include "Headset.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace engine::realtime::testing {
namespace {

// Throws when a model arrives but not when it is taken away, so the unbinding at the end of a test
// passes quietly.
class FailingProbe : public RealtimeComponent<ProbeModel> {
protected:
    void OnRealtimeModelReplaced(ProbeModel*, ProbeModel* currentModel) override {
        if (currentModel) throw std::runtime_error("binding broke");
    }
};

class BindingTest : public ::testing::Test {
protected:
    // Declared before the headset, so the server exists when the headset's factory uses it and is
    // destroyed after the headset.
    std::shared_ptr<InProcessRoomServer> server = InProcessRoomServer::Create();
    Headset headset{RoomSettings{},
                    [this](const RoomSettings& settings) { return server->Connect(settings); }};

    // Connecting takes several steps, so this pumps the world until the client reports it is
    // connected. Views made before the call are bound once the world has stepped after it.
    void Join() {
        headset.client->Connect("acme.test");
        ASSERT_TRUE(
            PumpUntil([&] { headset.Step(); }, [&] { return headset.client->Connected(); }));
    }
};

TEST_F(BindingTest, AViewBindsItsComponentsButNotThoseOfANestedView) {
    World& world = headset.world;
    SceneObject& outer = world.CreateObject("Outer");
    auto& view = outer.AddComponent<RealtimeView>();
    view.viewID = "outer";
    auto& first = outer.AddComponent<ProbeComponent>();
    SceneObject& child = world.CreateObject("Child", &outer);
    child.SetActive(false);
    auto& second = child.AddComponent<ProbeComponent>();
    SceneObject& nested = world.CreateObject("Nested", &outer);
    auto& nestedView = nested.AddComponent<RealtimeView>();
    auto& third = nested.AddComponent<ProbeComponent>();
    // Shares an object with the third probe, to show that its exception does not stop the other
    // bindings.
    auto& failing = nested.AddComponent<FailingProbe>();

    LogCapture capture;
    Join();
    headset.Step();
    ASSERT_TRUE(first.Model() && second.Model() && third.Model());
    EXPECT_EQ(first.Model()->Key(), "v.outer.0");
    EXPECT_EQ(second.Model()->Key(), "v.outer.1") << "inactive objects are bound too";
    EXPECT_EQ(nestedView.EffectiveViewID(), "Outer/Nested") << "the path when no id is set";
    EXPECT_EQ(third.Model()->Key(), "v.Outer/Nested.0");
    EXPECT_EQ(third.Model()->Parent(), &nestedView.RootModel());
    EXPECT_EQ(view.BoundComponents().size(), 2u);
    EXPECT_NE(failing.Model(), nullptr) << "a failing binding change still binds";
    EXPECT_TRUE(capture.Contains("binding broke", LogLevel::Error));

    // Saved because the probe loses its model when the view goes; afterwards the pointer is
    // compared but not dereferenced.
    ProbeModel* bound = first.Model();
    // A view that goes unbinds its components first.
    world.Destroy(view);
    ASSERT_FALSE(first.bindings.empty());
    EXPECT_EQ(first.bindings.back().previous, bound);
    EXPECT_EQ(first.bindings.back().current, nullptr);
}

TEST_F(BindingTest, AViewMadeAfterTheJoinIsBoundAtItsStart) {
    Join();
    SceneObject& late = headset.world.CreateObject("Late");
    late.AddComponent<RealtimeView>().viewID = "late";
    auto& probe = late.AddComponent<ProbeComponent>();
    // Adding the components is not enough even in a joined room: binding waits for the view's
    // start in the next step.
    EXPECT_EQ(probe.Model(), nullptr);
    headset.Step();
    ASSERT_NE(probe.Model(), nullptr);
    EXPECT_TRUE(probe.Model()->IsFresh());
    EXPECT_FALSE(probe.IsOwnedLocallyInHierarchy()) << "a view of the whole room has no owner";
    ASSERT_EQ(probe.bindings.size(), 1u);
    EXPECT_EQ(probe.bindings[0].previous, nullptr);
    // Handlers follow the binding: a local write reaches the probe.
    probe.Model()->number.Set(3);
    // The event arrives without another step, so local writes notify at once. The name was not set
    // and shows as missing.
    EXPECT_EQ(probe.events.back(), "number=3 name=<missing>");
}

TEST_F(BindingTest, TheAvatarManagerMakesOneOwnedAvatarPerClient) {
    Join();
    headset.Step();
    SceneObject* avatar = headset.avatars->LocalAvatar();
    ASSERT_NE(avatar, nullptr);
    auto* probe = avatar->GetComponent<ProbeComponent>();
    ASSERT_NE(probe->Model(), nullptr);
    EXPECT_TRUE(probe->IsOwnedLocallyInHierarchy());
    // The avatar's view carries the ownership and the probe inherits it, so the two queries
    // differ.
    EXPECT_FALSE(probe->IsOwnedLocallySelf()) << "owned through its view";
    EXPECT_EQ(probe->OwnerIDInHierarchy(), headset.client->ClientID());
    // For a client with id 7 this would be "v.avatar.7.0".
    EXPECT_EQ(probe->Model()->Key(),
              "v.avatar." + std::to_string(headset.client->ClientID()) + ".0");
}

}  // namespace
}  // namespace engine::realtime::testing
