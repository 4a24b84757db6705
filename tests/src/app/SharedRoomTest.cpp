// Headsets signed in to one environment meet in the shared scene's room, through a real
// nats-server on loopback whose credentials the local platform hands out: each sees an avatar
// for the others, another environment's credential opens nothing of the room, and the room comes
// back after the server restarts.

#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/NatsServerProcess.h"
#include "tests/support/BareRealtimeComponent.h"
#include "tests/support/DeviceCodeApprover.h"
#include "tests/support/HeadsetProcess.h"
#include "tests/support/PlatformSim.h"
#include "tests/support/RoomPlatformTest.h"
#include "tests/support/SignInSteps.h"

#include "src/modelspace/realtime/TQXRVistriumManagerModel.h"

#include "engine/realtime/NatsRoomConnection.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// Its headsets meet in acme.test's room; other.test has an account on the same server.
class SharedRoomTest : public test_support::RoomPlatformTest {
protected:
    SharedRoomTest() : RoomPlatformTest({"acme.test", "other.test"}) {}
};

using engine::realtime::RoomSettings;
using engine::realtime::testing::Headset;
using engine::realtime::testing::NatsServerProcess;
using test_support::SignInSteps;

// Meets the other headset, shows what it sees and stays until the test has seen both meet (the
// file `release` exists), so neither leaves before the other has seen it.
std::string SignInAndMeet(const std::string& domainKeys, const std::filesystem::path& release) {
    return SignInSteps(domainKeys) +
           "wait-count Avatar 2 20\n"
           "dump\n"
           "wait-file " +
           release.string() +
           " 60\n"
           "quit\n";
}

// The test's own client of the shared scene's spawn record, to start a load on every headset.
using SpawnRecordWriter = test_support::BareRealtimeComponent<TQXRVistriumManagerModel>;

// The test's own eye in a room: a headset of the engine's tests with the room credential of one
// environment, as the local platform hands it out.
std::unique_ptr<Headset> Watcher(const NatsServerProcess& nats, const std::string& domain) {
    RoomSettings settings;
    settings.url = nats.Url();
    settings.credential = nats.Issue(domain);
    settings.heartbeatSeconds = 0.1;
    settings.rejoinFirstSeconds = 0.2;
    return std::make_unique<Headset>(settings, [](const RoomSettings& roomSettings) {
        return engine::realtime::MakeNatsRoomConnection(roomSettings);
    });
}

int CountRoots(const nlohmann::json& dump, const std::string& name) {
    int count = 0;
    for (const auto& object : dump["objects"]) count += object["name"] == name;
    return count;
}

TEST_F(SharedRoomTest, TwoHeadsetsOfOneEnvironmentSeeEachOthersAvatars) {
    test_support::PlatformSim& simulator = *platform;
    std::string secondSettings = simulator.SettingsWithOwnData("second");
    ASSERT_FALSE(secondSettings.empty());

    const std::filesystem::path release = folder / "both-met";
    test_support::HeadsetProcess first(simulator.settingsPath(), folder, "first",
                                       SignInAndMeet("acme.test", release));
    test_support::HeadsetProcess second(secondSettings, folder, "second",
                                        SignInAndMeet("acme.test", release));

    // Approve each code as it shows: the first for ada, the next for ben; let both go once each
    // has shown the other.
    test_support::DeviceCodeApprover approve{simulator, {"ada", "ben"}};
    auto drive = [&] {
        approve();
        if (first.Output().find('{') != std::string::npos &&
            second.Output().find('{') != std::string::npos) {
            std::ofstream(release) << "met\n";
        }
    };
    ASSERT_EQ(first.Wait(drive), 0) << first.Log();
    ASSERT_EQ(second.Wait(drive), 0) << second.Log();

    for (const test_support::HeadsetProcess* headset : {&first, &second}) {
        nlohmann::json dump = nlohmann::json::parse(headset->Output());
        EXPECT_EQ(dump["scene"]["name"], "Scene_Vistrium");
        EXPECT_EQ(CountRoots(dump, "Avatar"), 2);
        EXPECT_FALSE(engine::realtime::testing::HoldsAKeySeed(headset->Log())) << headset->Log();
    }
}

// A headset whose room credential the platform could not issue (its room server busy) tells
// the user on the hub, asks again, and once it has one is in the room with the notice gone.
TEST_F(SharedRoomTest, AHeadsetRefusedItsRoomCredentialSaysSoAsksAgainAndGetsIn) {
    test_support::PlatformSim& simulator = *platform;
    ASSERT_TRUE(simulator.FailNext("/orvel2-api/device/realtime/credential", 503,
                                   R"({"error":"the room server is not available"})", 2));
    test_support::HeadsetProcess headset(
        simulator.settingsPath(), folder, "refused",
        SignInSteps("acme.test") +
            "wait-log \"Realtime: no room credential from the platform\" 30\n"
            "wait-text \"There was an issue connecting to Vistrium multiplayer\" 30\n"
            "wait-log \"Realtime: the platform gave the room credential\" 60\n"
            "wait-count Avatar 1 30\n"
            "wait-gone Canvas_Hub/Error/ErrorScreen 20\n"
            "quit\n");
    test_support::DeviceCodeApprover approve{simulator, {"ada"}};
    ASSERT_EQ(headset.Wait(approve), 0) << headset.Log();
    // Said once, however many asks failed.
    EXPECT_EQ(test_support::Occurrences(headset.Log(), "; asking again"), 1U) << headset.Log();
}

// Each waits for both names, ada's picture and the other's untouchable watch before it writes
// its dump; ada stays until ben has left, so his picture load is not cut short by her leaving.
std::string SignInAndSeeBoth(bool stayUntilAlone) {
    return SignInSteps("acme.test") +
           "wait-count Avatar 2 20\n"
           "wait-text \"Dr. Ada Lindqvist\" 20\n"
           "wait-text \"Ben Okafor\" 20\n"
           "wait-log \"Received 5001, setting image\" 60\n"
           "wait-log \"cannot be touched here\" 20\n"
           "dump\n" +
           (stayUntilAlone ? "wait-count Avatar 1 90\n" : "") + "quit\n";
}

TEST_F(SharedRoomTest, EachSeesTheOthersNameAndPictureAndOnlyTheirOwnWatchIsTouchable) {
    test_support::PlatformSim& simulator = *platform;
    std::string secondSettings = simulator.SettingsWithOwnData("second");
    ASSERT_FALSE(secondSettings.empty());

    // Ada signs in first: ben's headset starts once her code is approved.
    test_support::DeviceCodeApprover approve{simulator, {"ada", "ben"}};
    test_support::HeadsetProcess first(simulator.settingsPath(), folder, "first",
                                       SignInAndSeeBoth(true));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (approve.ApprovedCount() == 0 && std::chrono::steady_clock::now() < deadline) {
        approve();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(approve.ApprovedCount(), 1u) << first.Log();
    test_support::HeadsetProcess second(secondSettings, folder, "second", SignInAndSeeBoth(false));
    int firstCode = first.Wait(std::ref(approve));
    int secondCode = second.Wait(std::ref(approve));
    ASSERT_EQ(firstCode, 0) << first.Log();
    ASSERT_EQ(secondCode, 0) << second.Log();

    for (const test_support::HeadsetProcess* headset : {&first, &second}) {
        EXPECT_NE(headset->Log().find("Get profile picture 5001"), std::string::npos);
        // Ben has no picture (-1): no headset loads one for him.
        EXPECT_EQ(headset->Log().find("Get profile picture -1"), std::string::npos);
    }
    int pictureRequests = 0;
    for (const auto& request : simulator.Requests()) {
        pictureRequests += request.value("path", "").find("imageURL/5001") != std::string::npos;
    }
    EXPECT_GE(pictureRequests, 1);

    for (const test_support::HeadsetProcess* headset : {&first, &second}) {
        nlohmann::json dump = nlohmann::json::parse(headset->Output());
        int enabledWatches = 0, disabledWatches = 0;
        for (const auto& object : dump["objects"]) {
            if (object["name"] != "Avatar") continue;
            std::string text = object.dump();
            (text.find("\"enabled\":false") != std::string::npos ? disabledWatches
                                                                 : enabledWatches)++;
        }
        EXPECT_EQ(enabledWatches, 1) << headset->Output();
        EXPECT_EQ(disabledWatches, 1);
        EXPECT_NE(headset->Output().find("Dr. Ada Lindqvist"), std::string::npos);
        EXPECT_NE(headset->Output().find("Ben Okafor"), std::string::npos);
    }
}

// Where ada turns her head to, far from where any other head stands; her rig settles on the floor
// by a few centimetres, hence the distance allowed.
constexpr const char* ADA_HEAD_POSE = "0.6 1.5 -0.4 90";
constexpr const char* ADA_HEAD_WORLD = "0.6 1.5 -0.4 0.1";

TEST_F(SharedRoomTest, ALateJoinerSeesEveryoneAHeadMoveShowsAndAnotherEnvironmentSeesNone) {
    test_support::PlatformSim& simulator = *platform;
    auto settingsOf = [&](const std::string& name) { return simulator.SettingsWithOwnData(name); };
    const std::string finnDump = (folder / "finn-dump.json").string();

    // Ada and ben stay until the late joiner has come and gone; ada turns her head once all three
    // are in and leaves last.
    const std::string ada = SignInSteps("acme.test") +
                            "wait-text \"Ben Okafor\" 30\n"
                            "echo \"ada sees ben\"\n"
                            "wait-count Avatar 3 120\n"
                            "xr-pose head " +
                            ADA_HEAD_POSE +
                            "\n"
                            "wait-near Avatar/Head " +
                            ADA_HEAD_WORLD +
                            " 20\n"
                            "wait-count Avatar 1 120\n"
                            "quit\n";
    const std::string ben = SignInSteps("acme.test") +
                            "wait-count Avatar 3 120\n"
                            "wait-near Avatar/Head " +
                            ADA_HEAD_WORLD +
                            " 30\n"
                            "wait-count Avatar 2 60\n"
                            "quit\n";
    // Finn, of the other environment, looks while ada and ben are in their room.
    const std::string finn = SignInSteps("other.test") +
                             "wait-text \"Finn Berg\" 30\n"
                             "seconds 3\n"
                             "dump " +
                             finnDump +
                             "\n"
                             "echo watched\n"
                             "quit\n";
    const std::string cara = SignInSteps("acme.test") +
                             "wait-count Avatar 3 30\n"
                             "wait-text \"Dr. Ada Lindqvist\" 20\n"
                             "wait-text \"Ben Okafor\" 20\n"
                             "wait-log \"Received 5001, setting image\" 60\n"
                             "wait-near Avatar/Head " +
                             ADA_HEAD_WORLD +
                             " 30\n"
                             "dump\n"
                             "quit\n";

    // Each headset starts once the one before it has its code approved, so the codes come in the
    // users' order; finn comes after ada saw ben, cara after finn had his look.
    test_support::DeviceCodeApprover approve{simulator, {"ada", "ben", "finn", "cara"}};
    test_support::HeadsetProcess first(simulator.settingsPath(), folder, "ada", ada);
    std::unique_ptr<test_support::HeadsetProcess> second, other, late;
    auto drive = [&] {
        approve();
        if (!second && approve.ApprovedCount() == 1) {
            second = std::make_unique<test_support::HeadsetProcess>(settingsOf("ben"), folder,
                                                                    "ben", ben);
        }
        if (!other && approve.ApprovedCount() == 2 &&
            first.Output().find("ada sees ben") != std::string::npos) {
            other = std::make_unique<test_support::HeadsetProcess>(settingsOf("finn"), folder,
                                                                   "finn", finn);
        }
        if (!late && other && approve.ApprovedCount() == 3 &&
            other->Output().find("watched") != std::string::npos) {
            late = std::make_unique<test_support::HeadsetProcess>(settingsOf("cara"), folder,
                                                                  "cara", cara);
        }
    };
    int firstCode = first.Wait(drive, std::chrono::seconds(240));
    ASSERT_EQ(firstCode, 0) << first.Log();
    ASSERT_TRUE(second && other && late);
    ASSERT_EQ(second->Wait(), 0) << second->Log();
    ASSERT_EQ(other->Wait(), 0) << other->Log();
    ASSERT_EQ(late->Wait(), 0) << late->Log();

    // The late joiner: three avatars with both names, and ada's picture loaded for her copy.
    nlohmann::json caraDump = nlohmann::json::parse(late->Output());
    EXPECT_EQ(CountRoots(caraDump, "Avatar"), 3);
    EXPECT_NE(late->Output().find("Dr. Ada Lindqvist"), std::string::npos);
    EXPECT_NE(late->Output().find("Ben Okafor"), std::string::npos);
    EXPECT_NE(late->Log().find("Get profile picture 5001"), std::string::npos);

    // The other environment: finn's own avatar alone, nothing of acme.test's users.
    nlohmann::json finnView = nlohmann::json::parse(test_support::ReadFile(finnDump));
    EXPECT_EQ(CountRoots(finnView, "Avatar"), 1);
    std::string finnText = finnView.dump();
    for (const char* name : {"Lindqvist", "Okafor", "Moreau"}) {
        EXPECT_EQ(finnText.find(name), std::string::npos) << name;
    }
    EXPECT_EQ(other->Log().find("Get profile picture 5001"), std::string::npos);
}

TEST_F(SharedRoomTest, AnotherEnvironmentsCredentialNeitherReadsNorWritesTheRoom) {
    test_support::PlatformSim& simulator = *platform;

    // A real headset of acme.test joins its room with the credential the platform gave it; it
    // stays until the test's own acme.test client has gone.
    test_support::HeadsetProcess headset(simulator.settingsPath(), folder, "acme",
                                         SignInSteps("acme.test") +
                                             "wait-count Avatar 2 30\n"
                                             "wait-count Avatar 1 60\n"
                                             "quit\n");
    std::unique_ptr<Headset> acme = Watcher(nats, "acme.test");
    acme->client->Connect("acme.test");
    // other.test's credential, used on acme.test's room.
    std::unique_ptr<Headset> intruder = Watcher(nats, "other.test");

    test_support::DeviceCodeApprover approve{simulator, {"ada"}};
    enum class Step { Meet, Store, Intrude, Watch, Done } step = Step::Meet;
    int watchedFrames = 0;
    auto drive = [&] {
        approve();
        acme->Step();
        intruder->Step();
        switch (step) {
            case Step::Meet:
                if (acme->client->Clients().size() == 2 && acme->SharedModel()) {
                    acme->SharedModel()->number.Set(5);
                    step = Step::Store;
                }
                break;
            case Step::Store:
                if (!acme->SharedModel()->number.PendingConfirmation()) {
                    intruder->client->Connect("acme.test");
                    step = Step::Intrude;
                }
                break;
            case Step::Intrude:
                // The room server refuses it the room's subjects: the join fails.
                if (intruder->leftCount > 0) step = Step::Watch;
                break;
            case Step::Watch:
                // Long enough for many of the acme.test client's beats and the write to arrive.
                if (++watchedFrames == 40) {
                    acme->client->Disconnect();
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
    };
    ASSERT_EQ(headset.Wait(drive), 0) << headset.Log();
    ASSERT_EQ(step, Step::Done);

    // Never in acme.test's room: none of its clients, state or writes.
    EXPECT_EQ(intruder->joinedCount, 0);
    EXPECT_EQ(intruder->avatars->AvatarCount(), 0u);
    EXPECT_TRUE(intruder->probe->bindings.empty()) << "acme.test's stored state unread";
    EXPECT_EQ(acme->SharedModel(), nullptr) << "unbound when the test's client left";
    ASSERT_FALSE(acme->probe->bindings.empty());
    EXPECT_EQ(acme->probe->events, std::vector<std::string>{"number=5 name=<missing>"})
        << "the intruder's write never reached acme.test's room";
    EXPECT_EQ(test_support::Occurrences(headset.Log(), "Realtime: joined the room as client"), 1u)
        << headset.Log();
    EXPECT_FALSE(engine::realtime::testing::HoldsAKeySeed(headset.Log())) << headset.Log();
}

TEST_F(SharedRoomTest, AfterTheServerRestartsBothHeadsetsRejoinAndLoadANewSpawnRecord) {
    test_support::PlatformSim& simulator = *platform;
    std::string secondSettings = simulator.SettingsWithOwnData("second");
    ASSERT_FALSE(secondSettings.empty());

    // Each headset: in the room with the other and the test's client, the room lost and back,
    // the others again, then the model of a spawn record written after the return.
    const std::string scenario = SignInSteps("acme.test") +
                                 "wait-count Avatar 3 30\n"
                                 "wait-log \"Realtime: lost the room\" 30\n"
                                 "wait-log \"Realtime: rejoined the room\" 30\n"
                                 "wait-count Avatar 3 30\n"
                                 "wait-object AfterRestart 40\n"
                                 "quit\n";
    test_support::HeadsetProcess first(simulator.settingsPath(), folder, "first", scenario);
    test_support::HeadsetProcess second(secondSettings, folder, "second", scenario);
    std::unique_ptr<Headset> watcher = Watcher(nats, "acme.test");
    engine::realtime::RealtimeView* spawnView = nullptr;
    SpawnRecordWriter* spawn = nullptr;
    {
        engine::SceneObject& object = watcher->world.CreateObject("TQXRVistriumManager");
        spawnView = &object.AddComponent<engine::realtime::RealtimeView>();
        spawnView->viewID = "TQXRVistriumManager";
        spawn = &object.AddComponent<SpawnRecordWriter>();
    }
    watcher->client->Connect("acme.test");

    test_support::DeviceCodeApprover approve{simulator, {"ada", "ben"}};
    enum class Step { Meet, Restarted, Rejoined, Done } step = Step::Meet;
    auto drive = [&] {
        approve();
        watcher->Step();
        switch (step) {
            case Step::Meet:
                if (watcher->client->Clients().size() == 3) {
                    nats.Kill();
                    ASSERT_TRUE(nats.Start()) << "the same port, the same store";
                    step = Step::Restarted;
                }
                break;
            case Step::Restarted:
                if (watcher->joinedCount == 2 && watcher->client->Clients().size() == 3 &&
                    spawn->Model()) {
                    spawn->Model()->vistriumJson.Set(nlohmann::json{
                        {"threeDAssetID", "vistrium-cube-050"},
                        {"assetName", "AfterRestart"},
                        {"directURL", ""},
                        {"inZidoVozo", false},
                        {"timestamp", 1}}.dump());
                    step = Step::Rejoined;
                }
                break;
            case Step::Rejoined:
            case Step::Done:
                break;
        }
    };
    ASSERT_EQ(first.Wait(drive, std::chrono::seconds(120)), 0) << first.Log();
    ASSERT_EQ(second.Wait(drive, std::chrono::seconds(60)), 0) << second.Log();
    EXPECT_EQ(step, Step::Rejoined);

    for (const test_support::HeadsetProcess* headset : {&first, &second}) {
        std::string log = headset->Log();
        // Left, then joined: the loss and the return once each, in that order (the scenario's
        // own notes quote the texts without what follows them).
        const std::string joined = "Realtime: joined the room as client";
        const std::string lost = "Realtime: lost the room: ";
        const std::string rejoined = "Realtime: rejoined the room as client";
        EXPECT_EQ(test_support::Occurrences(log, joined), 1u) << log;
        EXPECT_EQ(test_support::Occurrences(log, lost), 1u) << log;
        EXPECT_EQ(test_support::Occurrences(log, rejoined), 1u) << log;
        EXPECT_LT(log.find(joined), log.find(lost));
        EXPECT_LT(log.find(lost), log.find(rejoined));
        EXPECT_FALSE(engine::realtime::testing::HoldsAKeySeed(log)) << log;
    }
}

}  // namespace
