// Visors of avatars in an in-process room: the owner writes its mode, a headset with the
// permission shows other users' visors as written (also one written before it bound the copy),
// a headset without it and the wearer's own copy never change a visor, and a fresh model starts
// with the visor mesh's own state.

#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/InProcessRoom.h"

#include "src/rig/zidovozo/TQXRVisor.h"
#include "src/rig/zidovozo/TQXRZidoVozoPermission.h"

#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using engine::realtime::testing::Headset;
using engine::realtime::testing::PumpUntil;

constexpr const char* AVATAR = "Tests/VisorAvatar";
constexpr const char* WORN_AVATAR = "Tests/VisorAvatarWorn";

engine::SceneObject& Avatar(engine::World& world, engine::SceneObject* parent, bool worn) {
    engine::SceneObject& avatar = world.CreateObject("Avatar", parent);
    engine::SceneObject& mesh = world.CreateObject("Visor", &avatar);
    mesh.SetActive(worn);
    avatar.AddComponent<TQXRVisor>().visor = &mesh;
    return avatar;
}

class VisorTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Prefabs::Register(
            AVATAR, [](engine::World& world, engine::SceneObject* parent) -> engine::SceneObject& {
                return Avatar(world, parent, false);
            });
        engine::Prefabs::Register(
            WORN_AVATAR,
            [](engine::World& world, engine::SceneObject* parent) -> engine::SceneObject& {
                return Avatar(world, parent, true);
            });
        TQXRZidoVozoPermission::_hasPermission = true;
    }
    void TearDown() override { TQXRZidoVozoPermission::_hasPermission = false; }

    std::unique_ptr<Headset> Join(const char* avatar = AVATAR) { return room.Join(avatar); }
    void Step() { room.Step(); }

    static TQXRVisor* VisorOf(Headset& headset, int clientID) {
        engine::SceneObject* avatar = headset.avatars->AvatarOf(clientID);
        return avatar ? avatar->GetComponent<TQXRVisor>() : nullptr;
    }
    // Whether the copy of `clientID`'s avatar on `headset` shows its visor; false without one.
    static bool Shown(Headset& headset, int clientID) {
        TQXRVisor* visor = VisorOf(headset, clientID);
        return visor && visor->visor && visor->visor->ActiveSelf();
    }
    static bool Written(Headset& headset, int clientID, bool value) {
        TQXRVisor* visor = VisorOf(headset, clientID);
        return visor && visor->Model() && visor->Model()->showVisor.Get() == value;
    }
    bool Settle(const std::function<bool()>& done) {
        return PumpUntil([&] { Step(); }, done);
    }

    engine::realtime::testing::InProcessRoom room;
};

TEST_F(VisorTest, APermittedHeadsetShowsAnotherUsersVisorAsWrittenButNeverTheWearersOwn) {
    auto ada = Join();
    auto ben = Join();
    int adaID = ada->client->ClientID();
    int benID = ben->client->ClientID();
    ASSERT_TRUE(Settle([&] { return VisorOf(*ben, adaID) && VisorOf(*ben, adaID)->Model(); }));

    VisorOf(*ada, adaID)->SetShowVisor(true);
    ASSERT_TRUE(Settle([&] { return Shown(*ben, adaID); }));
    EXPECT_FALSE(Shown(*ada, adaID)) << "the wearer's own visor is not driven by the room";

    VisorOf(*ada, adaID)->SetShowVisor(false);
    ASSERT_TRUE(Settle([&] { return !Shown(*ben, adaID); }));

    // A headset that joins later shows the visor of a user already in the mode at binding.
    VisorOf(*ben, benID)->SetShowVisor(true);
    ASSERT_TRUE(Settle([&] { return Shown(*ada, benID); }));
    auto cara = Join();
    ASSERT_TRUE(Settle([&] { return Shown(*cara, benID); }));
    EXPECT_FALSE(Shown(*cara, adaID));
}

TEST_F(VisorTest, WithoutThePermissionNoVisorEverChanges) {
    auto ada = Join();
    auto ben = Join(WORN_AVATAR);
    int adaID = ada->client->ClientID();
    int benID = ben->client->ClientID();
    ASSERT_TRUE(Settle([&] { return Written(*ada, benID, true) && Written(*ben, adaID, false); }));
    EXPECT_TRUE(Shown(*ada, benID));

    TQXRZidoVozoPermission::_hasPermission = false;
    VisorOf(*ada, adaID)->SetShowVisor(true);
    VisorOf(*ben, benID)->SetShowVisor(false);
    ASSERT_TRUE(Settle([&] { return Written(*ben, adaID, true) && Written(*ada, benID, false); }));
    EXPECT_FALSE(Shown(*ben, adaID)) << "left as the template has it";
    EXPECT_TRUE(Shown(*ada, benID)) << "left as it was";
}

TEST_F(VisorTest, AFreshModelStartsWithTheVisorMeshsOwnStateAndAnUnboundVisorWritesNothing) {
    auto ben = Join(WORN_AVATAR);
    int benID = ben->client->ClientID();
    ASSERT_TRUE(Settle([&] { return Written(*ben, benID, true); }));
    // Worn from the template, before anything was written by hand.
    auto ada = Join();
    ASSERT_TRUE(Settle([&] { return Written(*ada, benID, true); }));
    EXPECT_TRUE(Shown(*ada, benID));

    engine::SceneObject& loose = ben->world.CreateObject("Loose");
    auto& unbound = loose.AddComponent<TQXRVisor>();
    unbound.SetShowVisor(true);
    unbound.ToggleVisor();
    EXPECT_EQ(unbound.Model(), nullptr);
}

}  // namespace
