// Rooms on a three-node cluster of real nats-servers on loopback: a headset whose node goes
// moves to another and is back in the room at once, the loss of the node that leads the room's
// bucket loses no confirmed write, a rolling restart ends with every headset in the room and the
// same state on all, and each environment's room stays closed to the others on every node.

#include "engine/core/Log.h"
#include "engine/realtime/NatsRoomConnection.h"
#include "engine/realtime/RoomAddress.h"

#include "Headset.h"
#include "NatsClusterProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::realtime::testing {
namespace {

using SteadyClock = std::chrono::steady_clock;

// A generous watchdog for waits the requirement does not bound: the machine is shared.
constexpr auto WATCHDOG = std::chrono::seconds(90);

class NatsClusterTest : public ::testing::Test {
protected:
    NatsClusterTest() : cluster({"acme.test", "other.test"}) {}
    void SetUp() override { ASSERT_TRUE(cluster.Start()); }

    std::unique_ptr<Headset> Join(const std::string& domain = "acme.test") {
        RoomSettings settings = cluster.SettingsFor(domain);
        settings.heartbeatSeconds = 0.1;
        auto headset = std::make_unique<Headset>(
            settings, [](const RoomSettings& room) { return MakeNatsRoomConnection(room); });
        headset->client->Connect(domain);
        return headset;
    }

    // Three headsets of acme.test, each hearing the other two.
    void JoinThree() {
        for (int index = 0; index < 3; ++index) headsets.push_back(Join());
        ASSERT_TRUE(PumpUntil([&] { StepAll(); }, [&] { return AllSee(3); }, WATCHDOG));
    }

    void StepAll() {
        for (auto& headset : headsets) headset->Step();
    }

    bool AllSee(std::size_t clients) const {
        for (const auto& headset : headsets) {
            if (!headset->client->Connected() || headset->client->Clients().size() != clients ||
                !headset->SharedModel()) {
                return false;
            }
        }
        return true;
    }

    // The node a client is on, from the line its connection logs at each connect.
    int NodeOf(const LogCapture& log, int clientID) const {
        const std::string prefix =
            "Realtime: client " + std::to_string(clientID) + " is on the room server at ";
        int node = -1;
        for (const LogEntry& entry : log.Entries()) {
            if (entry.message.rfind(prefix, 0) == 0) {
                node = cluster.NodeOf(entry.message.substr(prefix.size()));
            }
        }
        return node;
    }

    // Writes `value` to the shared model from `writer` and waits until the room confirmed it
    // and every headset holds it. A writer that lost the room meanwhile had its write reverted,
    // as the room never confirmed it: it writes again once it is back.
    bool WriteShared(Headset& writer, int value) {
        writer.SharedModel()->number.Set(value);
        return PumpUntil(
            [&] { StepAll(); },
            [&] {
                ProbeModel* model = writer.SharedModel();
                if (!model) return false;
                if (model->number.PendingConfirmation()) return false;
                if (model->number.Get() != value) {
                    model->number.Set(value);
                    return false;
                }
                for (const auto& headset : headsets) {
                    if (!headset->SharedModel() || headset->SharedModel()->number.Get() != value) {
                        return false;
                    }
                }
                return true;
            },
            WATCHDOG);
    }

    NatsClusterProcess cluster;
    std::vector<std::unique_ptr<Headset>> headsets;
};

TEST_F(NatsClusterTest, AHeadsetWhoseNodeGoesIsBackInTheRoomWithinFiveSecondsAndNoOtherLeaves) {
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(JoinThree());
    ASSERT_TRUE(WriteShared(*headsets[0], 7));

    // A headset on a node that leads neither the cluster's metadata (where watches are made)
    // nor the room's bucket: the loss of a leader holds every new watch until the others have
    // elected another, which takes the server longer than a move may (docs/deployment.md).
    Headset& moving = *headsets[0];
    const int metadataLeader = cluster.MetadataLeader();
    ASSERT_TRUE(PumpUntil(
        [&] {
            StepAll();
            if (NodeOf(log, moving.client->ClientID()) == metadataLeader &&
                moving.client->Connected()) {
                moving.client->Disconnect();
                moving.client->Connect("acme.test");
            }
        },
        [&] {
            return NodeOf(log, moving.client->ClientID()) != metadataLeader && AllSee(3) &&
                   moving.SharedModel()->number.Get() == 7;
        },
        WATCHDOG));
    ASSERT_TRUE(cluster.MoveBucketLeaderOffNode(NodeOf(log, moving.client->ClientID())));
    moving.joinedCount = 1;
    const int node = NodeOf(log, moving.client->ClientID());
    ASSERT_GE(node, 0) << log.Text();
    std::vector<int> clientsLeft(headsets.size(), 0);
    std::vector<std::size_t> stayers;
    for (std::size_t index = 0; index < headsets.size(); ++index) {
        if (index > 0 && NodeOf(log, headsets[index]->client->ClientID()) != node) {
            stayers.push_back(index);
        }
        headsets[index]->client->clientLeft.AddListener(
            [&clientsLeft, index](RoomClient&, int) { ++clientsLeft[index]; });
    }
    std::optional<SteadyClock::time_point> back;
    moving.client->joined.AddListener([&](RoomClient&) { back = SteadyClock::now(); });

    const auto killed = SteadyClock::now();
    cluster.KillNode(node);
    ASSERT_TRUE(PumpUntil([&] { StepAll(); }, [&] { return moving.joinedCount == 2 && AllSee(3); },
                          WATCHDOG))
        << log.Text();

    // Back on its own clock within five seconds, on another node, with the room's state.
    ASSERT_TRUE(back);
    EXPECT_LT(std::chrono::duration<double>(*back - killed).count(), 5.0);
    EXPECT_NE(NodeOf(log, moving.client->ClientID()), node);
    EXPECT_EQ(moving.SharedModel()->number.Get(), 7);
    for (std::size_t index : stayers) {
        EXPECT_EQ(headsets[index]->leftCount, 0) << "headset " << index << " left the room";
        EXPECT_EQ(clientsLeft[index], 0) << "headset " << index << " lost sight of a peer";
    }
}

// A watch is served by a node of the bucket's own choosing, not always the one its headset is
// connected to: a headset whose node stays while its watch's node goes keeps hearing the room.
TEST_F(NatsClusterTest, AHeadsetWhoseWatchWasOnTheLostNodeKeepsHearingTheRoom) {
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(JoinThree());
    ASSERT_TRUE(WriteShared(*headsets[0], 7));

    // A headset whose one watch is on a node that is neither its own nor the metadata leader
    // (whose loss holds every new watch until an election), and the next headset, which writes,
    // not on that node either: headsets join again until it is so.
    const int metadataLeader = cluster.MetadataLeader();
    // Watches are placed beside the bucket's leader: while it shares the metadata leader's node,
    // no watch would ever qualify.
    if (cluster.BucketLeader() == metadataLeader) {
        ASSERT_TRUE(cluster.MoveBucketLeaderOffNode(metadataLeader));
    }
    std::optional<std::size_t> stayer;
    int watchNode = -1;
    std::size_t next = 0;
    std::string seen;  // the last arrangement looked at, for a failure's message
    ASSERT_TRUE(PumpUntil(
        [&] {
            StepAll();
            if (!AllSee(3)) return;
            seen = "metadata leader " + std::to_string(metadataLeader) + ", bucket leader " +
                   std::to_string(cluster.BucketLeader()) + ";";
            for (std::size_t index = 0; index < headsets.size(); ++index) {
                const int id = headsets[index]->client->ClientID();
                const std::vector<int> watches = cluster.WatchNodes(
                    "_INBOX.r" + HexEncode("acme.test") + "." + std::to_string(id) + ".");
                seen += " client " + std::to_string(id) + " on node " +
                        std::to_string(NodeOf(log, id)) + " watched from";
                for (int node : watches) seen += " " + std::to_string(node);
                seen += ";";
                const std::size_t other = (index + 1) % headsets.size();
                if (watches.size() == 1 && watches[0] != NodeOf(log, id) &&
                    watches[0] != metadataLeader &&
                    NodeOf(log, headsets[other]->client->ClientID()) != watches[0]) {
                    stayer = index;
                    watchNode = watches[0];
                    return;
                }
            }
            Headset& again = *headsets[next++ % headsets.size()];
            again.client->Disconnect();
            again.client->Connect("acme.test");
        },
        [&] { return stayer.has_value(); }, WATCHDOG))
        << seen;
    Headset& watching = *headsets[*stayer];
    Headset& writer = *headsets[(*stayer + 1) % headsets.size()];
    ASSERT_TRUE(cluster.MoveBucketLeaderOffNode(watchNode));
    const int leftBefore = watching.leftCount;
    int lostPeers = 0;
    watching.client->clientLeft.AddListener([&](RoomClient&, int) { ++lostPeers; });
    std::optional<SteadyClock::time_point> heard;

    const auto killed = SteadyClock::now();
    cluster.KillNode(watchNode);
    writer.SharedModel()->number.Set(8);
    ASSERT_TRUE(PumpUntil(
        [&] {
            StepAll();
            if (!heard && watching.SharedModel()->number.Get() == 8) heard = SteadyClock::now();
        },
        [&] { return heard.has_value(); }, WATCHDOG))
        << log.Text();

    // Heard within the five seconds a node's loss may take, without leaving the room.
    EXPECT_LT(std::chrono::duration<double>(*heard - killed).count(), 5.0) << log.Text();
    EXPECT_EQ(watching.leftCount, leftBefore) << "the headset left the room";
    EXPECT_NE(NodeOf(log, watching.client->ClientID()), watchNode);
    EXPECT_EQ(lostPeers, 0) << log.Text();
}

TEST_F(NatsClusterTest, TheBucketLeadersLossKeepsEveryConfirmedWriteAndTakesTheNextOne) {
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(JoinThree());
    // Each headset's own avatar state and the shared model, confirmed before the loss.
    for (std::size_t index = 0; index < headsets.size(); ++index) {
        Headset& headset = *headsets[index];
        ProbeComponent* own = headset.AvatarProbe(headset.client->ClientID());
        ASSERT_TRUE(own && own->Model());
        own->Model()->number.Set(100 + int(index));
    }
    ASSERT_TRUE(WriteShared(*headsets[1], 1));
    // Every headset in the room, holding each one's avatar state as confirmed.
    auto avatarsHold = [&] {
        if (!AllSee(3)) return false;
        for (const auto& headset : headsets) {
            for (std::size_t index = 0; index < headsets.size(); ++index) {
                ProbeComponent* avatar = headset->AvatarProbe(headsets[index]->client->ClientID());
                if (!avatar || !avatar->Model() ||
                    avatar->Model()->number.Get() != 100 + int(index) ||
                    avatar->Model()->number.PendingConfirmation()) {
                    return false;
                }
            }
        }
        return true;
    };
    ASSERT_TRUE(PumpUntil([&] { StepAll(); }, avatarsHold, WATCHDOG));

    const int leader = cluster.BucketLeader();
    ASSERT_GE(leader, 0);
    // Written at once, by a headset on another node where there is one: sent again until a new
    // leader stores it, within the write's time-out.
    std::size_t writer = 0;
    for (std::size_t index = 0; index < headsets.size(); ++index) {
        if (NodeOf(log, headsets[index]->client->ClientID()) != leader) writer = index;
    }
    cluster.KillNode(leader);
    ASSERT_TRUE(WriteShared(*headsets[writer], 2));
    // Headsets that moved nodes read every avatar's state again from the room.
    EXPECT_TRUE(PumpUntil([&] { StepAll(); }, avatarsHold, WATCHDOG));
    // A headset that joins now reads every confirmed write from the room itself.
    headsets.push_back(Join());
    ASSERT_TRUE(PumpUntil([&] { StepAll(); }, [&] { return AllSee(4); }, WATCHDOG));
    Headset& late = *headsets.back();
    EXPECT_EQ(late.SharedModel()->number.Get(), 2);
    for (std::size_t index = 0; index < 3; ++index) {
        ProbeComponent* avatar = late.AvatarProbe(headsets[index]->client->ClientID());
        ASSERT_TRUE(avatar && avatar->Model());
        EXPECT_EQ(avatar->Model()->number.Get(), 100 + int(index));
    }
}

TEST_F(NatsClusterTest, ARollingRestartEndsWithEveryoneInTheRoomAndTheSameStateOnAll) {
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(JoinThree());
    int value = 0;
    for (int node = 0; node < cluster.Nodes(); ++node) {
        cluster.StopNode(node);
        // Writes go on while the node is away, from each headset in turn.
        for (std::size_t index = 0; index < headsets.size(); ++index) {
            ASSERT_TRUE(PumpUntil([&] { StepAll(); }, [&] { return AllSee(3); }, WATCHDOG));
            ASSERT_TRUE(WriteShared(*headsets[index], ++value)) << "node " << node << log.Text();
        }
        ASSERT_TRUE(cluster.StartNode(node));
        ASSERT_TRUE(PumpUntil([&] { StepAll(); }, [&] { return AllSee(3); }, WATCHDOG));
        ASSERT_TRUE(WriteShared(*headsets[0], ++value)) << "node " << node << " back" << log.Text();
    }
    for (const auto& headset : headsets) {
        EXPECT_TRUE(headset->client->Connected());
        EXPECT_EQ(headset->SharedModel()->number.Get(), value);
    }
}

TEST_F(NatsClusterTest, AnotherEnvironmentSeesNothingOfTheRoomOnAnyNode) {
    ASSERT_NO_FATAL_FAILURE(JoinThree());
    ASSERT_TRUE(WriteShared(*headsets[0], 5));
    // One client of the other environment on each node's turn first: every node keeps the
    // accounts apart.
    for (int first = 0; first < cluster.Nodes(); ++first) {
        RoomSettings settings = cluster.SettingsFor("other.test");
        settings.heartbeatSeconds = 0.1;
        std::rotate(settings.credential.servers.begin(),
                    settings.credential.servers.begin() + first, settings.credential.servers.end());
        Headset other(settings,
                      [](const RoomSettings& room) { return MakeNatsRoomConnection(room); });
        other.client->Connect("other.test");
        ASSERT_TRUE(PumpUntil(
            [&] {
                StepAll();
                other.Step();
            },
            [&] { return other.client->Connected() && other.SharedModel(); }, WATCHDOG));
        // Long enough for many beats of the acme.test headsets.
        const auto until = SteadyClock::now() + std::chrono::seconds(1);
        PumpUntil(
            [&] {
                StepAll();
                other.Step();
            },
            [&] { return SteadyClock::now() >= until; }, WATCHDOG);
        EXPECT_EQ(other.client->Clients().size(), 1u);
        EXPECT_EQ(other.SharedModel()->number.Get(), 0) << "acme.test's state unread";
        EXPECT_EQ(other.avatars->AvatarCount(), 1u);
    }
}

}  // namespace
}  // namespace engine::realtime::testing
