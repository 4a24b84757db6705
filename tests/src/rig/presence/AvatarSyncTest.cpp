// Avatars of headsets that meet in an in-process room: the display name and picture each owner
// publishes reach every copy, also one bound after the values were written or after the room
// refused the owner's write, and only the wearer's own watch keeps its collider.

#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/InProcessRoom.h"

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
#include "engine/xr/TrackedPoseDriver.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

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

    std::unique_ptr<Headset> Join() { return room.Join(AVATAR); }
    void Step() { room.Step(); }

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

    engine::realtime::testing::InProcessRoom room;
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
    // Shown as typed: every character of the name and none of the escaping.
    EXPECT_EQ(SyncOf(*second, ada)->_nameTag->PlainText(), "Dr Ada <b>Lind");
    EXPECT_EQ(NameOn(*second, ben), "Ben Okafor");
    // No picture was written for ben, so no copy replaced its material.
    EXPECT_EQ(PictureOn(*first, ben), "ProfilePicture");
    EXPECT_EQ(PictureOn(*second, ben), "ProfilePicture");
}

TEST_F(AvatarRoomTest, TheOwnersCopyShowsItsNameAgainAfterARejoin) {
    // Back in the room, the owner's avatar is made again from the room's stored state, which
    // holds the name already under the owner's id, so publishing it again changes nothing. (The
    // signed-in profile is the process's own, so one headset stands for the owner here.)
    Communications::Connection::userProfile = Profile("Dr", "Ada", "Lindqvist", -1, false);
    auto headset = room.Join(AVATAR, 4);
    auto named = [&] {
        return NameOn(*headset, headset->client->ClientID()) == "Dr Ada Lindqvist";
    };
    ASSERT_TRUE(PumpUntil([&] { Step(); }, named));

    room.RestartServer();
    ASSERT_TRUE(PumpUntil(
        [&] { Step(); },
        [&] { return headset->joinedCount == 2 && headset->avatars->AvatarCount() == 1; }));
    EXPECT_TRUE(PumpUntil([&] { Step(); }, named)) << NameOn(*headset, headset->client->ClientID());
}

// A connection to an in-process room that refuses the first writes of avatar models it is
// given, as the room does with a write whose answer did not come in time; the rest goes through.
class RefusingConnection final : public engine::realtime::RoomConnection {
public:
    RefusingConnection(std::unique_ptr<engine::realtime::RoomConnection> room, int& refusals)
        : room(std::move(room)), refusals(refusals) {}

    void Join(const std::string& roomName,
              std::shared_ptr<engine::realtime::RoomConnectionListener> joined) override {
        listener = joined;
        room->Join(roomName, std::move(joined));
    }
    void Write(int owner, const std::string& key, std::vector<std::uint8_t> value,
               std::uint64_t expectedRevision) override {
        if (key.starts_with("v.avatar.") && refusals > 0) {
            --refusals;
            listener->WriteFinished(key, false, 0);
            return;
        }
        room->Write(owner, key, std::move(value), expectedRevision);
    }
    void Erase(int owner, const std::string& key) override { room->Erase(owner, key); }
    void Publish(engine::realtime::RoomChannel channel,
                 const std::vector<std::uint8_t>& message) override {
        room->Publish(channel, message);
    }
    void Close() override { room->Close(); }

private:
    std::unique_ptr<engine::realtime::RoomConnection> room;
    int& refusals;
    std::shared_ptr<engine::realtime::RoomConnectionListener> listener;
};

TEST_F(AvatarRoomTest, TheOwnerWritesItsUserAgainAfterTheRoomRefusedTheWrite) {
    // The name is refused once, or again and again while the room is away: what the room holds
    // (nothing) comes back each time, and the owner's headset writes its user again until the
    // room takes it, so a peer who joins later reads the name from the room.
    for (int refused : {1, 3}) {
        SCOPED_TRACE(refused);
        Communications::Connection::userProfile = Profile("Dr", "Ada", "Lindqvist", 7, true);
        auto server = engine::realtime::InProcessRoomServer::Create();
        int refusals = refused;
        auto join = [&](auto factory) {
            auto headset = std::make_unique<Headset>(engine::realtime::RoomSettings{}, factory);
            headset->avatars->avatarTemplate = AVATAR;
            headset->client->Connect("acme.test");
            return headset;
        };
        auto owner = join([&](const engine::realtime::RoomSettings& settings) {
            return std::make_unique<RefusingConnection>(server->Connect(settings), refusals);
        });
        ASSERT_TRUE(PumpUntil([&] { owner->Step(); },
                              [&] { return owner->client->Connected() && refusals == 0; }));

        auto peer = join([&](const engine::realtime::RoomSettings& settings) {
            return server->Connect(settings);
        });
        const int ada = owner->client->ClientID();
        // Shown on both copies, and the owner's write confirmed by the room.
        auto shown = [&] {
            AvatarSync* own = SyncOf(*owner, ada);
            return NameOn(*peer, ada) == "Dr Ada Lindqvist" && PictureOn(*peer, ada) == "7" &&
                   NameOn(*owner, ada) == "Dr Ada Lindqvist" && own && own->Model() &&
                   !own->Model()->playerName.PendingConfirmation();
        };
        EXPECT_TRUE(PumpUntil(
            [&] {
                owner->Step();
                peer->Step();
            },
            shown))
            << NameOn(*peer, ada) << " / " << PictureOn(*peer, ada);
    }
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

// A headset's rig as the avatars see it: the pose drivers of the head and hands under an origin
// that has walked and turned (no XR runtime runs, so the drivers keep the poses set here).
struct RigPoses {
    engine::SceneObject* origin;
    engine::SceneObject* parts[3];

    RigPoses(engine::World& world, glm::vec3 at, float yawDegrees) {
        origin = &world.CreateObject("Rig");
        origin->transform.localPosition = at;
        origin->transform.localRotation =
            glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0));
        const engine::xr::XRNode nodes[] = {engine::xr::XRNode::Head, engine::xr::XRNode::LeftHand,
                                            engine::xr::XRNode::RightHand};
        const glm::vec3 places[] = {{0.0f, 1.7f, 0.1f}, {-0.25f, 1.1f, 0.35f}, {0.3f, 1.2f, 0.3f}};
        for (int index = 0; index < 3; ++index) {
            parts[index] = &world.CreateObject("Node", origin);
            parts[index]->AddComponent<engine::xr::TrackedPoseDriver>().node = nodes[index];
            parts[index]->transform.localPosition = places[index];
        }
    }
};

constexpr const char* AVATAR_PARTS[] = {"Head", "LeftHand", "RightHand"};

// Whether every part of `clientID`'s avatar on `headset` stands where `rig` puts it, within the
// room's equality tolerances (what the room does not send).
bool FollowsRig(Headset& headset, int clientID, const RigPoses& rig) {
    engine::SceneObject* avatar = headset.avatars->AvatarOf(clientID);
    if (!avatar) return false;
    for (int index = 0; index < 3; ++index) {
        engine::SceneObject* part = avatar->FindChild(AVATAR_PARTS[index]);
        const engine::Transform& target = rig.parts[index]->transform;
        if (!part || glm::distance(part->transform.Position(), target.Position()) > 1e-4f ||
            std::abs(glm::dot(part->transform.Rotation(), target.Rotation())) < 0.99999f) {
            return false;
        }
    }
    return true;
}

TEST_F(AvatarRoomTest, EachOwnersHeadAndHandsFollowTheirRigOnEveryCopy) {
    Communications::Connection::userProfile = Profile(std::nullopt, "Ada", "Lindqvist", -1, true);
    auto first = Join();
    auto second = Join();
    int ada = first->client->ClientID();
    int ben = second->client->ClientID();
    RigPoses adaRig(first->world, {2.0f, 0.0f, 1.0f}, 90.0f);
    RigPoses benRig(second->world, {-1.0f, 0.0f, 3.0f}, -30.0f);
    // A remote copy follows its owner's rig, never the rig of the headset it is shown on.
    auto everyCopyFollows = [&] {
        return FollowsRig(*first, ada, adaRig) && FollowsRig(*second, ada, adaRig) &&
               FollowsRig(*first, ben, benRig) && FollowsRig(*second, ben, benRig);
    };
    // Ada's rig stands still from before ben came: her pose reaches him all the same.
    ASSERT_TRUE(PumpUntil([&] { Step(); }, everyCopyFollows));

    // The head turns and the left hand is raised: the copies move on with them.
    adaRig.parts[0]->transform.localRotation =
        glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 1, 0));
    adaRig.parts[1]->transform.localPosition = {-0.2f, 1.5f, 0.4f};
    adaRig.origin->transform.localPosition = {2.5f, 0.0f, 0.0f};
    ASSERT_TRUE(PumpUntil([&] { Step(); }, everyCopyFollows));
    EXPECT_NEAR(second->avatars->AvatarOf(ada)->FindChild("LeftHand/Watch")->transform.Position().y,
                1.5f, 1e-4f);

    // Her rig is built again (as a scene load does): the kept drivers went with the old one and
    // the copies follow the new one.
    first->world.Destroy(*adaRig.origin);
    RigPoses rebuilt(first->world, {-3.0f, 0.0f, 2.0f}, 180.0f);
    ASSERT_TRUE(PumpUntil(
        [&] { Step(); },
        [&] { return FollowsRig(*first, ada, rebuilt) && FollowsRig(*second, ada, rebuilt); }));
}

}  // namespace
