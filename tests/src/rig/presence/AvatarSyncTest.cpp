// Avatars of headsets that meet in an in-process room: the display name and picture each owner
// publishes reach every copy, also one bound after the values were written, and only the
// wearer's own watch keeps its collider.

#include "tests/engine/realtime/Headset.h"

#include "src/rig/presence/AvatarPrefab.h"
#include "src/rig/presence/AvatarSync.h"
#include "src/rig/realtime/RealtimeConnectionManager.h"
#include "src/signin/common/ORVELProfile.h"
#include "src/signin/connection/Communications.h"

#include "engine/av/Texture.h"
#include "engine/core/Prefabs.h"
#include "engine/physics/BoxCollider.h"
#include "engine/realtime/InProcessRoomServer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using engine::realtime::InProcessRoomServer;
using engine::realtime::RoomSettings;
using engine::realtime::testing::Headset;
using engine::realtime::testing::PumpUntil;

constexpr const char* AVATAR = "Tests/PresenceAvatar";

ORVELProfile Profile(std::optional<std::string> prefix, std::string first, std::string last,
                     int pictureId, bool pictureLoaded) {
    return ORVELProfile(1, std::move(prefix), std::move(first), std::move(last), "user",
                        std::nullopt, std::nullopt, pictureId,
                        pictureLoaded ? std::make_shared<engine::av::Texture>(1, 1) : nullptr);
}

TEST(AvatarSyncTest, TheDisplayNameJoinsItsPartsWithSingleSpaces) {
    struct Case {
        std::optional<std::string> prefix;
        const char* expected;
    };
    const Case cases[] = {
        {"Dr", "Dr Ada Lindqvist"},
        {std::nullopt, "Ada Lindqvist"},
        {"", "Ada Lindqvist"},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(AvatarSync::DisplayName(Profile(entry.prefix, "Ada", "Lindqvist", -1, false)),
                  entry.expected);
    }
}

class AvatarRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Prefabs::Register(
            AVATAR, [](engine::World& world, engine::SceneObject* parent) -> engine::SceneObject& {
                return BuildAvatar(world, parent);
            });
    }
    void TearDown() override {
        Communications::Connection::userProfile.reset();
        RealtimeConnectionManager::connected = false;
    }

    std::unique_ptr<Headset> Join() {
        auto headset = std::make_unique<Headset>(
            RoomSettings{},
            [this](const RoomSettings& settings) { return server->Connect(settings); });
        headset->avatars->avatarTemplate = AVATAR;
        headset->client->Connect("acme.test");
        Headset* joined = headset.get();
        headsets.push_back(joined);
        EXPECT_TRUE(PumpUntil([&] { Step(); }, [&] { return joined->client->Connected(); }));
        return headset;
    }

    void Step() {
        for (Headset* headset : headsets) headset->Step();
    }

    static AvatarSync* SyncOf(Headset& headset, int clientID) {
        engine::SceneObject* avatar = headset.avatars->AvatarOf(clientID);
        return avatar ? avatar->GetComponent<AvatarSync>() : nullptr;
    }
    static std::string NameOn(Headset& headset, int clientID) {
        AvatarSync* sync = SyncOf(headset, clientID);
        return sync && sync->_nameTag ? sync->_nameTag->text : "<no avatar>";
    }
    static std::string PictureOn(Headset& headset, int clientID) {
        AvatarSync* sync = SyncOf(headset, clientID);
        return sync && sync->_profilePicture ? sync->_profilePicture->FirstMaterial()->name
                                             : "<no avatar>";
    }
    static engine::physics::BoxCollider* WatchOf(Headset& headset, int clientID) {
        engine::SceneObject* avatar = headset.avatars->AvatarOf(clientID);
        engine::SceneObject* watch = avatar ? avatar->FindChild("LeftHand/Watch") : nullptr;
        return watch ? watch->GetComponent<engine::physics::BoxCollider>() : nullptr;
    }

    std::shared_ptr<InProcessRoomServer> server = InProcessRoomServer::Create();
    std::vector<Headset*> headsets;
};

TEST_F(AvatarRoomTest, ALateJoinerSeesTheNameAndPictureOfAUserAlreadyInTheRoom) {
    // The name is a peer's text: its tag must not become markup here.
    Communications::Connection::userProfile = Profile("Dr", "Ada", "<b>Lind", 7, true);
    auto first = Join();
    int ada = first->client->ClientID();
    ASSERT_TRUE(PumpUntil([&] { Step(); }, [&] { return PictureOn(*first, ada) == "7"; }));

    // The second user has no loaded picture: only the name is published.
    Communications::Connection::userProfile = Profile(std::nullopt, "Ben", "Okafor", 9, false);
    auto second = Join();
    int ben = second->client->ClientID();
    ASSERT_TRUE(PumpUntil([&] { Step(); },
                          [&] {
                              return NameOn(*second, ada) != "" &&
                                     NameOn(*first, ben) == "Ben Okafor" &&
                                     PictureOn(*second, ada) == "7";
                          }));
    std::string escaped = NameOn(*second, ada);
    EXPECT_EQ(escaped.find("<b>"), std::string::npos) << escaped;
    EXPECT_NE(escaped.find("Dr Ada"), std::string::npos) << escaped;
    EXPECT_EQ(NameOn(*second, ben), "Ben Okafor");
    // No picture was written for ben, so no copy replaced its material.
    EXPECT_EQ(PictureOn(*first, ben), "ProfilePicture");
    EXPECT_EQ(PictureOn(*second, ben), "ProfilePicture");
}

TEST_F(AvatarRoomTest, OnlyTheWearersOwnWatchKeepsItsCollider) {
    Communications::Connection::userProfile = Profile(std::nullopt, "Ada", "Lindqvist", -1, true);
    auto first = Join();
    auto second = Join();
    int ada = first->client->ClientID();
    int ben = second->client->ClientID();
    ASSERT_TRUE(PumpUntil(
        [&] { Step(); },
        [&] { return first->avatars->AvatarCount() == 2 && second->avatars->AvatarCount() == 2; }));
    // Until the room counts as joined no watch changes.
    for (int frame = 0; frame < 10; ++frame) Step();
    EXPECT_TRUE(WatchOf(*first, ben)->Enabled());

    RealtimeConnectionManager::connected = true;
    ASSERT_TRUE(PumpUntil(
        [&] { Step(); },
        [&] { return !WatchOf(*first, ben)->Enabled() && !WatchOf(*second, ada)->Enabled(); }));
    EXPECT_TRUE(WatchOf(*first, ada)->Enabled());
    EXPECT_TRUE(WatchOf(*second, ben)->Enabled());
}

}  // namespace
