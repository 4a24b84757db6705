// Three headsets of one environment in their room on a three-node cluster of real nats-servers,
// the local platform handing each the credential with every node: the headset whose node is
// killed is back in the room within five seconds while the others stay, the loss of the node
// that leads the room's bucket loses nothing the room confirmed and takes the next spawn, a
// rolling restart ends with every headset in the room, the last spawn on all and each user's name
// and pose on every headset, and another environment on the same cluster sees nothing of the
// room. A headset that quits leaves
// the room, and its peers rightly drop its avatar, so every headset quits only once all of them
// have shown what they hold at the end.

#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/NatsClusterProcess.h"
#include "tests/support/BareRealtimeComponent.h"
#include "tests/support/DeviceCodeApprover.h"
#include "tests/support/HeadsetProcess.h"
#include "tests/support/PlatformSim.h"
#include "tests/support/SceneDump.h"
#include "tests/support/SignInSteps.h"

#include "src/modelspace/realtime/TQXRVistriumManagerModel.h"

#include "engine/realtime/NatsRoomConnection.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>

namespace {

using engine::realtime::RoomSettings;
using engine::realtime::testing::Headset;
using engine::realtime::testing::NatsClusterProcess;
using test_support::HeadsetProcess;
using test_support::SignInSteps;

using SpawnRecordWriter = test_support::BareRealtimeComponent<TQXRVistriumManagerModel>;

std::string SpawnRecord(const std::string& assetName, int timestamp) {
    return nlohmann::json{{"threeDAssetID", "vistrium-cube-050"},
                          {"assetName", assetName},
                          {"directURL", ""},
                          {"inZidoVozo", false},
                          {"timestamp", timestamp}}
        .dump();
}

// The headsets' room on a cluster of three, the local platform naming every node, and the
// test's own client of the room, which writes the spawn records.
class RoomClusterTest : public ::testing::Test {
protected:
    RoomClusterTest() : cluster({"acme.test", "other.test"}) {}

    void SetUp() override {
        ASSERT_TRUE(cluster.Start());
        auto started = test_support::PlatformSim::StartForRoom(cluster.CredentialsFile().string());
        ASSERT_TRUE(started.simulator) << started.error;
        platform = std::move(started.simulator);
        folder = std::filesystem::path(platform->settingsPath()).parent_path();
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        watcher = Client("acme.test");
        engine::SceneObject& object = watcher->world.CreateObject("TQXRVistriumManager");
        object.AddComponent<engine::realtime::RealtimeView>().viewID = "TQXRVistriumManager";
        spawn = &object.AddComponent<SpawnRecordWriter>();
        watcher->client->Connect("acme.test");
    }

    std::unique_ptr<Headset> Client(const std::string& domain) {
        RoomSettings settings = cluster.SettingsFor(domain);
        settings.heartbeatSeconds = 0.1;
        settings.rejoinFirstSeconds = 0.2;
        return std::make_unique<Headset>(settings, [](const RoomSettings& room) {
            return engine::realtime::MakeNatsRoomConnection(room);
        });
    }

    // Starts the three headsets on `scenario`.
    void StartHeadsets(const std::string& scenario) {
        StartHeadsets(std::array<std::string, 3>{scenario, scenario, scenario});
    }
    // Starts ada, ben and cara on scenarios of their own.
    void StartHeadsets(const std::array<std::string, 3>& scenarios) {
        headsets[0] = std::make_unique<HeadsetProcess>(platform->settingsPath(), folder.string(),
                                                       "ada", scenarios[0]);
        for (const char* name : {"ben", "cara"}) {
            const std::size_t index = headsets[1] ? 2 : 1;
            headsets[index] = std::make_unique<HeadsetProcess>(
                platform->SettingsWithOwnData(name), folder.string(), name, scenarios[index]);
        }
    }

    // The end of every scenario: what the headset holds, then its quit once every headset has
    // shown its own (see LetThemQuitOnceAllShown).
    std::string Ending() const {
        return "echo after\ndump\necho shown\nwait-file " + QuitFile().string() + " 400\nquit\n";
    }
    std::filesystem::path QuitFile() const { return folder / "headsets-may-quit"; }
    // True when it let them, at this call.
    bool LetThemQuitOnceAllShown() const {
        if (!AllPrinted("shown") || std::filesystem::exists(QuitFile())) return false;
        std::ofstream(QuitFile()) << "\n";
        return true;
    }

    bool AllPrinted(const std::string& line) const {
        for (const auto& headset : headsets) {
            if (headset->Output().find(line) == std::string::npos) return false;
        }
        return true;
    }

    // The node a headset is on now, from the last line its room connection logged.
    int NodeOf(const HeadsetProcess& headset) const {
        static const std::regex ON{"is on the room server at (nats://[0-9.:]+)"};
        const std::string log = headset.Log();
        int node = -1;
        for (auto match = std::sregex_iterator(log.begin(), log.end(), ON);
             match != std::sregex_iterator(); ++match) {
            node = cluster.NodeOf((*match)[1]);
        }
        return node;
    }

    // What the test's client holds, for a failure's message.
    std::string WatcherState() const {
        return "the test's client: connected " + std::to_string(watcher->client->Connected()) +
               ", " + std::to_string(watcher->client->Clients().size()) + " in the room, spawn " +
               (spawn->Model() ? spawn->Model()->vistriumJson.Get().value_or("")
                               : std::string("unbound")) +
               (spawn->Model() && spawn->Model()->vistriumJson.PendingConfirmation()
                    ? " (unconfirmed)"
                    : "");
    }

    // Whether the room takes the spawn record now: the writer bound and all four in the room.
    bool ReadyToSpawn() const {
        return watcher->client->Connected() && watcher->client->Clients().size() == 4 &&
               spawn->Model() && !spawn->Model()->vistriumJson.PendingConfirmation();
    }

    // Writes the spawn record the tests begin with, once the room is ready for it: whether it did.
    bool SpawnedTheFirst() {
        if (!ReadyToSpawn()) return false;
        spawn->Model()->vistriumJson.Set(SpawnRecord("Before", 1));
        return true;
    }

    NatsClusterProcess cluster;
    std::unique_ptr<test_support::PlatformSim> platform;
    std::filesystem::path folder;
    std::unique_ptr<Headset> watcher;
    SpawnRecordWriter* spawn = nullptr;
    std::array<std::unique_ptr<HeadsetProcess>, 3> headsets;
};

// Seconds since midnight, local time, of the stamp ("HH:MM:SS.mmm ...") of the line where
// `fragment` occurs after its first `skip` occurrences.
std::optional<double> StampOf(const std::string& log, const std::string& fragment,
                              std::size_t skip = 0) {
    std::size_t at = log.find(fragment);
    for (; skip > 0 && at != std::string::npos; --skip) at = log.find(fragment, at + 1);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t line = log.rfind('\n', at);
    const std::string start = log.substr(line == std::string::npos ? 0 : line + 1, 12);
    int hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
    if (std::sscanf(start.c_str(), "%d:%d:%d.%d", &hours, &minutes, &seconds, &milliseconds) != 4) {
        return std::nullopt;
    }
    return hours * 3600.0 + minutes * 60.0 + seconds + milliseconds / 1000.0;
}

// Seconds since midnight, local time, now: the clock the headsets stamp their log with.
double LocalSecondsNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t time = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&time, &local);
    const double fraction =
        std::chrono::duration<double>(now.time_since_epoch()).count() - double(time);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

// The id a headset first joined the room with, from its log; -1 when it never did.
int FirstClientID(const std::string& log) {
    static const std::regex JOINED{"Realtime: joined the room as client ([0-9]+)"};
    std::smatch match;
    return std::regex_search(log, match, JOINED) ? std::stoi(match[1]) : -1;
}

// What a headset's last dump shows: in the room under the id it first joined with, beside the
// three others, holding the spawn record `spawn`.
void ExpectInTheRoomAtTheEnd(HeadsetProcess& headset, const std::string& spawn) {
    const std::string log = headset.Log();
    const nlohmann::json dump = test_support::DumpsByLabel(headset.Output())["after"];
    ASSERT_TRUE(dump.is_object()) << log;
    EXPECT_EQ(test_support::ObjectsNamed(dump, "Avatar").size(), 4u) << log;
    const nlohmann::json& room =
        test_support::ComponentOf(test_support::ObjectAt(dump, "Realtime"), "RoomClient");
    EXPECT_EQ(room.value("connected", false), true) << room.dump();
    EXPECT_EQ(room.value("clients", 0), 4) << room.dump();
    EXPECT_EQ(room.value("clientID", -1), FirstClientID(log)) << log;
    const nlohmann::json& sync = test_support::ComponentOf(
        test_support::ObjectAt(dump, "TQXRVistriumManager"), "TQXRVistriumSync");
    EXPECT_EQ(sync.value("spawnRecord", ""), spawn) << sync.dump();
}

// Where each headset (ada's, ben's and cara's process) holds its user's head and hands, apart
// from the others: in the tracking space, which the rig puts where the world's origin is, up to
// its settling on the floor.
struct RigPose {
    glm::vec3 head, leftHand, rightHand;
    float headYawDegrees;
};
const std::array<RigPose, 3> RIG_POSES = {{
    {{0.8f, 1.5f, -0.6f}, {0.55f, 1.1f, -0.3f}, {1.05f, 1.1f, -0.3f}, 90.0f},
    {{-0.7f, 1.4f, -0.5f}, {-0.95f, 1.0f, -0.2f}, {-0.45f, 1.0f, -0.2f}, -45.0f},
    {{-0.2f, 1.6f, -1.1f}, {-0.45f, 1.2f, -0.8f}, {0.05f, 1.2f, -0.8f}, 180.0f},
}};
constexpr std::array<const char*, 3> AVATAR_PARTS = {"Head", "LeftHand", "RightHand"};

std::string Point(const glm::vec3& point) {
    return std::to_string(point.x) + " " + std::to_string(point.y) + " " + std::to_string(point.z);
}

// The scenario lines that put the head and hands in a pose.
std::string TakePose(const RigPose& pose) {
    return "xr-pose head " + Point(pose.head) + " " + std::to_string(pose.headYawDegrees) +
           "\nxr-pose left " + Point(pose.leftHand) + "\nxr-pose right " + Point(pose.rightHand) +
           "\n";
}

// The scenario lines that wait until an avatar's head and hands stand in each headset's pose.
std::string WaitForEveryPose() {
    std::string lines;
    for (const RigPose& pose : RIG_POSES) {
        const glm::vec3 parts[] = {pose.head, pose.leftHand, pose.rightHand};
        for (std::size_t part = 0; part < AVATAR_PARTS.size(); ++part) {
            lines += std::string("wait-near Avatar/") + AVATAR_PARTS[part] + " " +
                     Point(parts[part]) + " 0.1 60\n";
        }
    }
    return lines;
}

// The name a dumped avatar's tag shows.
std::string TagOf(const nlohmann::json& avatar) {
    return test_support::ComponentUnder(avatar, "Text").value("text", "");
}

// Each user's avatar, on every headset, stands as on that user's own headset, whose avatar
// follows its rig: the pose that headset last published. The wire carries floats as they are,
// and the owner sends a change only past the room's equality (far below a tenth of a millimetre).
void ExpectEachUsersPoseOnAll(const std::array<nlohmann::json, 3>& dumps) {
    const auto part = [](const nlohmann::json& avatar, const char* name) {
        return test_support::ObjectsNamed(avatar, name).at(0);
    };
    const auto rotation = [](const nlohmann::json& object) {
        const nlohmann::json turn = object.value("rotation", nlohmann::json{0, 0, 0, 1});
        return glm::vec4(turn[0], turn[1], turn[2], turn[3]);
    };
    for (std::size_t user = 0; user < dumps.size(); ++user) {
        // The user's own avatar: the one whose head stands where their headset holds it.
        std::optional<nlohmann::json> own;
        for (const nlohmann::json& avatar : test_support::ObjectsNamed(dumps[user], "Avatar")) {
            const glm::vec3 head = test_support::VectorOf(part(avatar, "Head")["position"]);
            if (glm::distance(head, RIG_POSES[user].head) < 0.1f) own = avatar;
        }
        ASSERT_TRUE(own) << "no avatar in headset " << user << "'s pose";
        const std::string name = TagOf(*own);
        ASSERT_FALSE(name.empty()) << own->dump();
        for (std::size_t headset = 0; headset < dumps.size(); ++headset) {
            std::optional<nlohmann::json> copy;
            for (const nlohmann::json& avatar :
                 test_support::ObjectsNamed(dumps[headset], "Avatar")) {
                if (TagOf(avatar) == name) copy = avatar;
            }
            ASSERT_TRUE(copy) << name << " on headset " << headset;
            for (const char* partName : AVATAR_PARTS) {
                const nlohmann::json published = part(*own, partName);
                const nlohmann::json shown = part(*copy, partName);
                const auto pose = [](const nlohmann::json& object) {
                    return object["position"].dump() + " " +
                           object.value("rotation", nlohmann::json()).dump();
                };
                const std::string where = partName + (" of " + name) + " on headset " +
                                          std::to_string(headset) + ": " + pose(shown) +
                                          ", published " + pose(published);
                EXPECT_LT(glm::distance(test_support::VectorOf(shown["position"]),
                                        test_support::VectorOf(published["position"])),
                          1e-4f)
                    << where;
                EXPECT_GT(std::abs(glm::dot(rotation(shown), rotation(published))), 0.9999f)
                    << where;
            }
        }
    }
}

// The node to kill for a move that others watch: one with a headset on it but not all three, and
// which does not lead the cluster's metadata (a leader's loss holds every new watch until another
// is elected, which takes the server longer than a move may: docs/deployment.md); -1 when the
// headsets all share one node.
int NodeToKill(const std::array<int, 3>& nodes, int metadataLeader) {
    for (int node : nodes) {
        const auto on = std::count(nodes.begin(), nodes.end(), node);
        if (node >= 0 && node != metadataLeader && on < 3) return node;
    }
    return -1;
}

TEST_F(RoomClusterTest, TheHeadsetWhoseNodeIsKilledIsBackWithinFiveSecondsAndTheOthersStay) {
    // Every headset: in the room with the others and the test's client, the first spawn loaded,
    // then the spawn written after the headsets of the killed node moved.
    const std::string scenario = SignInSteps("acme.test") +
                                 "wait-count Avatar 4 120\n"
                                 "wait-object Before 120\n"
                                 "echo in-room\n"
                                 "wait-object AfterMove 300\n"
                                 "wait-count Avatar 4 60\n"
                                 "wait-state Realtime RoomClient.connected true 60\n"
                                 "wait-state TQXRVistriumManager TQXRVistriumSync.spawnRecord "
                                 "AfterMove 60\n" +
                                 Ending();
    StartHeadsets(scenario);
    test_support::DeviceCodeApprover approve{*platform, {"ada", "ben", "cara"}};
    // The test's client counts who leaves the room, by client id.
    std::map<int, int> leftCounts;
    watcher->client->clientLeft.AddListener(
        [&](engine::realtime::RoomClient&, int peer) { ++leftCounts[peer]; });
    enum class Step { Meet, Loaded, Spreading, Restarting, Moving, Done } step = Step::Meet;
    std::array<int, 3> nodes{};
    int spreadNode = -1;
    int killedNode = -1;
    double killedAt = 0;
    std::array<std::size_t, 3> lostBefore{};
    std::map<int, int> leftBefore;
    std::map<int, int> leftAtEnd;
    std::unique_ptr<Headset> other;
    auto lostCount = [&](std::size_t index) {
        return test_support::Occurrences(headsets[index]->Log(), "Realtime: lost the room");
    };
    auto rejoinedCount = [&](std::size_t index) {
        return test_support::Occurrences(headsets[index]->Log(),
                                         "Realtime: rejoined the room as client");
    };
    auto drive = [&] {
        approve();
        watcher->Step();
        if (other) other->Step();
        // Who left the room while every headset was in it, before they quit.
        if (LetThemQuitOnceAllShown()) leftAtEnd = leftCounts;
        switch (step) {
            case Step::Meet:
                if (SpawnedTheFirst()) step = Step::Loaded;
                break;
            case Step::Loaded: {
                if (!AllPrinted("in-room") || !ReadyToSpawn()) break;
                for (std::size_t index = 0; index < 3; ++index) {
                    nodes[index] = NodeOf(*headsets[index]);
                }
                killedNode = NodeToKill(nodes, cluster.MetadataLeader());
                if (killedNode < 0) {
                    // All three on one node: stopping it moves each to one of the others, which
                    // spreads them (or leaves them on one, for another turn), and it comes back.
                    spreadNode = nodes[0];
                    ASSERT_GE(spreadNode, 0) << headsets[0]->Log();
                    cluster.StopNode(spreadNode);
                    step = Step::Spreading;
                    break;
                }
                ASSERT_TRUE(cluster.MoveBucketLeaderOffNode(killedNode));
                for (std::size_t index = 0; index < 3; ++index)
                    lostBefore[index] = lostCount(index);
                leftBefore = leftCounts;
                // Another environment on the same cluster meanwhile, its credential issued
                // before the kill (an issue during a node's loss may fail, and a headset then
                // asks again, which this bare client does not).
                other = Client("other.test");
                other->client->Connect("other.test");
                killedAt = LocalSecondsNow();
                cluster.KillNode(killedNode);
                step = Step::Moving;
                break;
            }
            case Step::Spreading: {
                // Every headset back in the room on another node, then the node back.
                for (std::size_t index = 0; index < 3; ++index) {
                    if (NodeOf(*headsets[index]) == spreadNode ||
                        rejoinedCount(index) < lostCount(index)) {
                        return;
                    }
                }
                if (!ReadyToSpawn()) return;
                ASSERT_TRUE(cluster.StartNode(spreadNode));
                step = Step::Restarting;
                break;
            }
            case Step::Restarting:
                // The node caught up with the room's bucket, so a later loss leaves a majority.
                if (cluster.BucketNodesCurrent() == cluster.Nodes() && ReadyToSpawn()) {
                    step = Step::Loaded;
                }
                break;
            case Step::Moving: {
                for (std::size_t index = 0; index < 3; ++index) {
                    if (nodes[index] == killedNode && rejoinedCount(index) < lostCount(index))
                        return;
                    if (nodes[index] == killedNode && lostCount(index) == lostBefore[index]) return;
                }
                if (ReadyToSpawn() && other->client->Connected()) {
                    spawn->Model()->vistriumJson.Set(SpawnRecord("AfterMove", 2));
                    step = Step::Done;
                }
                break;
            }
            case Step::Done:
                break;
        }
    };
    for (auto& headset : headsets) {
        EXPECT_EQ(headset->Wait(drive, std::chrono::seconds(400)), 0) << headset->Log();
    }
    ASSERT_EQ(step, Step::Done);
    ASSERT_FALSE(HasFailure()) << WatcherState();

    bool anyStayed = false;
    for (std::size_t index = 0; index < 3; ++index) {
        const std::string log = headsets[index]->Log();
        // In the room under the id it first joined with, with the others and the spawn record
        // written after the move.
        ASSERT_NO_FATAL_FAILURE(ExpectInTheRoomAtTheEnd(*headsets[index], "AfterMove"));
        if (nodes[index] == killedNode) {
            // Moved: back within five seconds of the kill on its own log's clock, elsewhere.
            std::optional<double> back =
                StampOf(log, "Realtime: rejoined the room as client", lostBefore[index]);
            ASSERT_TRUE(back) << log;
            double elapsed = *back - killedAt;
            if (elapsed < -43200) elapsed += 86400;  // past midnight
            std::printf("headset %zu back in the room %.2f s after its node was killed\n", index,
                        elapsed);
            EXPECT_GE(elapsed, 0.0) << log;
            EXPECT_LT(elapsed, 5.0) << log;
            EXPECT_NE(NodeOf(*headsets[index]), killedNode) << log;
        } else {
            // Stayed: never out of the room, and never gone for the room's other members.
            anyStayed = true;
            EXPECT_EQ(lostCount(index), lostBefore[index]) << log;
            const int id = FirstClientID(log);
            EXPECT_EQ(leftAtEnd[id], leftBefore[id]) << "headset " << index << " left: " << log;
        }
    }
    EXPECT_TRUE(anyStayed);
    // The other environment: itself alone, none of acme.test's state.
    EXPECT_EQ(other->client->Clients().size(), 1u);
    EXPECT_EQ(other->SharedModel() ? other->SharedModel()->number.Get() : -1, 0);
}

// The spawn written right after the election can be in the room's stored state by the time a
// headset that moved off the killed node rejoins: it reaches that headset in its rejoin, not
// through its watch, and is loaded there all the same.
TEST_F(RoomClusterTest, TheBucketLeadersLossKeepsWhatTheRoomConfirmedAndTakesTheNextSpawn) {
    const std::string scenario = SignInSteps("acme.test") +
                                 "wait-count Avatar 4 120\n"
                                 "wait-text \"Dr. Ada Lindqvist\" 60\n"
                                 "wait-text \"Ben Okafor\" 60\n"
                                 "wait-object Before 120\n"
                                 "echo in-room\n"
                                 "wait-object AfterLeader 180\n"
                                 "wait-count Avatar 4 60\n" +
                                 Ending();
    StartHeadsets(scenario);
    test_support::DeviceCodeApprover approve{*platform, {"ada", "ben", "cara"}};
    enum class Step { Meet, Loaded, Done } step = Step::Meet;
    auto drive = [&] {
        approve();
        watcher->Step();
        LetThemQuitOnceAllShown();
        switch (step) {
            case Step::Meet:
                if (SpawnedTheFirst()) step = Step::Loaded;
                break;
            case Step::Loaded: {
                if (!AllPrinted("in-room") || spawn->Model()->vistriumJson.PendingConfirmation()) {
                    break;
                }
                const int leader = cluster.BucketLeader();
                ASSERT_GE(leader, 0);
                cluster.KillNode(leader);
                // Right after: the write waits for the new leader within its time-out, or the
                // test's client rejoins and writes it then.
                if (spawn->Model()) spawn->Model()->vistriumJson.Set(SpawnRecord("AfterLeader", 2));
                step = Step::Done;
                break;
            }
            case Step::Done:
                // A write the room refused reverts: write it again until it holds.
                if (ReadyToSpawn() &&
                    spawn->Model()->vistriumJson.Get() != SpawnRecord("AfterLeader", 2)) {
                    spawn->Model()->vistriumJson.Set(SpawnRecord("AfterLeader", 2));
                }
                break;
        }
    };
    for (auto& headset : headsets) {
        EXPECT_EQ(headset->Wait(drive, std::chrono::seconds(400)), 0) << headset->Log();
    }
    ASSERT_EQ(step, Step::Done);
    ASSERT_FALSE(HasFailure()) << WatcherState();
    // What the room confirmed before the loss is still there: each user's name on every
    // headset's avatars, read again by any that rejoined.
    for (const auto& headset : headsets) {
        const std::string after = test_support::DumpsByLabel(headset->Output())["after"].dump();
        for (const char* name : {"Lindqvist", "Okafor", "Moreau"}) {
            EXPECT_NE(after.find(name), std::string::npos) << name << " on " << headset->Log();
        }
    }
}

TEST_F(RoomClusterTest, ARollingRestartEndsWithEveryHeadsetInTheRoomAndTheLastSpawnOnAll) {
    // Each user takes a pose of their own once their headset has moved to another node, and
    // every headset waits at the end to show each user's avatar there: a headset that did not
    // publish its pose after a rejoin leaves a stale one on the others.
    std::array<std::string, 3> scenarios;
    for (std::size_t user = 0; user < scenarios.size(); ++user) {
        scenarios[user] = SignInSteps("acme.test") +
                          "wait-count Avatar 4 120\n"
                          "wait-object Before 120\n"
                          "echo in-room\n"
                          "wait-log \"Realtime: rejoined the room\" 600\n" +
                          TakePose(RIG_POSES[user]) +
                          "wait-object Rolled 600\n"
                          "wait-count Avatar 4 60\n"
                          "wait-state Realtime RoomClient.connected true 60\n"
                          "wait-state TQXRVistriumManager TQXRVistriumSync.spawnRecord "
                          "Rolled 60\n" +
                          WaitForEveryPose() + Ending();
    }
    StartHeadsets(scenarios);
    test_support::DeviceCodeApprover approve{*platform, {"ada", "ben", "cara"}};
    enum class Step { Meet, Loaded, Stopped, Started, Done } step = Step::Meet;
    int node = 0;
    int spawns = 1;
    // The headsets on the stopped node, with the losses of the room each had logged before.
    std::map<std::size_t, std::size_t> onStopped;
    // Every headset in the room again: each loss of the room was followed by a rejoin.
    auto allBack = [&] {
        for (const auto& headset : headsets) {
            const std::string log = headset->Log();
            if (test_support::Occurrences(log, "Realtime: rejoined the room as client") <
                test_support::Occurrences(log, "Realtime: lost the room")) {
                return false;
            }
        }
        return ReadyToSpawn();
    };
    auto drive = [&] {
        approve();
        watcher->Step();
        LetThemQuitOnceAllShown();
        switch (step) {
            case Step::Meet:
                if (ReadyToSpawn()) {
                    spawn->Model()->vistriumJson.Set(SpawnRecord("Before", spawns));
                    step = Step::Loaded;
                }
                break;
            case Step::Loaded:
                if (!AllPrinted("in-room") || !allBack()) break;
                onStopped.clear();
                for (std::size_t index = 0; index < 3; ++index) {
                    if (NodeOf(*headsets[index]) == node) {
                        onStopped[index] = test_support::Occurrences(headsets[index]->Log(),
                                                                     "Realtime: lost the room");
                    }
                }
                cluster.StopNode(node);
                step = Step::Stopped;
                break;
            case Step::Stopped:
                // A write while the node is away, once its headsets moved and everyone is back
                // in the room.
                for (const auto& [index, losses] : onStopped) {
                    if (test_support::Occurrences(headsets[index]->Log(),
                                                  "Realtime: lost the room") == losses)
                        return;
                }
                if (!allBack()) break;
                spawn->Model()->vistriumJson.Set(
                    SpawnRecord("Away" + std::to_string(node), ++spawns));
                ASSERT_TRUE(cluster.StartNode(node));
                step = Step::Started;
                break;
            case Step::Started:
                // The node caught up with the bucket and the write confirmed: the next node.
                if (cluster.BucketNodesCurrent() != cluster.Nodes() || !allBack()) break;
                if (++node < cluster.Nodes()) {
                    step = Step::Loaded;
                    break;
                }
                spawn->Model()->vistriumJson.Set(SpawnRecord("Rolled", ++spawns));
                step = Step::Done;
                break;
            case Step::Done:
                // A write the room refused reverts: write it again until it holds.
                if (ReadyToSpawn() &&
                    spawn->Model()->vistriumJson.Get() != SpawnRecord("Rolled", spawns)) {
                    spawn->Model()->vistriumJson.Set(SpawnRecord("Rolled", spawns));
                }
                break;
        }
    };
    for (auto& headset : headsets) {
        EXPECT_EQ(headset->Wait(drive, std::chrono::seconds(600)), 0) << headset->Log();
    }
    ASSERT_EQ(step, Step::Done);
    ASSERT_FALSE(HasFailure()) << WatcherState();
    for (std::size_t index = 0; index < 3; ++index) {
        const std::string log = headsets[index]->Log();
        // Each headset was on one of the nodes, so each moved at least once (a headset may also
        // move before its node stops, when its watch cannot be made again).
        EXPECT_GE(test_support::Occurrences(log, "Realtime: rejoined the room as client"), 1u)
            << log;
        const nlohmann::json dump = test_support::DumpsByLabel(headsets[index]->Output())["after"];
        ASSERT_NO_FATAL_FAILURE(ExpectInTheRoomAtTheEnd(*headsets[index], "Rolled"));
        // The names each user's headset wrote before the restarts, on every avatar still.
        for (const char* name : {"Lindqvist", "Okafor", "Moreau"}) {
            EXPECT_NE(dump.dump().find(name), std::string::npos) << name << " on " << log;
        }
    }
    ExpectEachUsersPoseOnAll({test_support::DumpsByLabel(headsets[0]->Output())["after"],
                              test_support::DumpsByLabel(headsets[1]->Output())["after"],
                              test_support::DumpsByLabel(headsets[2]->Output())["after"]});
}

}  // namespace
