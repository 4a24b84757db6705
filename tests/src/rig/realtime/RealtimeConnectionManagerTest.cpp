/*
 * Runs a room client and its connection manager in a stepped world against an in-process server,
 * then checks the reader of room credentials by itself. Frames drive the connection: the manager
 * starts the join on the first step, and its static flag and id, with its two events, report
 * joins, losses and rejoins. The fixture counts those events and resets the statics, which outlive
 * a single test. The credential tests need no world and pass JSON bodies straight to the reader.
 */
#include "src/rig/realtime/RealtimeConnectionManager.h"
#include "src/rig/realtime/RoomCredentialRequest.h"
#include "src/signin/connection/Communications.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/realtime/InProcessRoomServer.h"
#include "engine/realtime/RoomClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::realtime::InProcessRoomServer;
using engine::realtime::RoomClient;
using engine::realtime::RoomSettings;

// Steps before the first check, so a condition that already holds still costs one frame. The short
// sleep lets real time pass for the rejoin delays, and false means that ten seconds went by
// without the condition coming true.
bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        step();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The shared scene's realtime object: the room client and the connection manager.
class RealtimeConnectionManagerTest : public ::testing::Test {
protected:
    // Before the world: the world's end leaves the room, which the listeners still count.
    int connects = 0;
    int failures = 0;
    // "connect" and "fail" in the order the manager raised them.
    std::vector<std::string> notifications;
    // Members are destroyed in reverse order, so the server and the clock, both declared before
    // the world, are still there while the world ends and its client leaves the room.
    std::shared_ptr<InProcessRoomServer> server = InProcessRoomServer::Create();
    engine::RealClock clock;
    engine::World world{clock};
    // Both pointers refer to components owned by an object of the world, so they must not be used
    // once that object is destroyed.
    RoomClient* client = nullptr;
    RealtimeConnectionManager* manager = nullptr;

    void SetUp() override {
        // These are process-wide statics: without the reset, a test would start with the flag and
        // id left by the one before, and the checks for -1 would depend on test order.
        RealtimeConnectionManager::connected = false;
        RealtimeConnectionManager::clientID = -1;
        Communications::Connection::env = "acme.test";
        engine::SceneObject& realtime = world.CreateObject("Realtime");
        client = &realtime.AddComponent<RoomClient>();
        client->settings.url = "in-process";
        // A credential of its own spares asking the platform for one.
        client->settings.credential.seed = "in-process";
        // Delays of 10 to 50 ms let many tries fit into the ten seconds that PumpUntil allows.
        client->settings.rejoinFirstSeconds = 0.01;
        client->settings.rejoinLongestSeconds = 0.05;
        client->SetConnectionFactory(
            [this](const RoomSettings& settings) { return server->Connect(settings); });
        manager = &realtime.AddComponent<RealtimeConnectionManager>();
        // Listeners are added before any frame runs, and the join starts with the first frame, so
        // no notification is missed.
        manager->onConnect.AddListener([this] {
            EXPECT_TRUE(RealtimeConnectionManager::connected) << "set before the listeners run";
            ++connects;
            notifications.push_back("connect");
        });
        manager->onConnectFailed.AddListener([this] {
            EXPECT_FALSE(RealtimeConnectionManager::connected);
            ++failures;
            notifications.push_back("fail");
        });
    }
    void TearDown() override { Communications::Connection::env.clear(); }

    void Step() {
        world.GetScheduler().MakeCurrent();
        world.Step(1.0 / 60.0);
    }
};

TEST_F(RealtimeConnectionManagerTest,
       JoinsTheEnvironmentsRoomOnItsFirstFrameAndKeepsTheIdAfterLeaving) {
    // Another headset already in the environment's room takes the first id.
    RoomClient* other = &world.CreateObject("Other").AddComponent<RoomClient>();
    other->SetConnectionFactory(
        [this](const RoomSettings& settings) { return server->Connect(settings); });
    other->Connect("acme.test");

    EXPECT_FALSE(RealtimeConnectionManager::IsConnected());
    EXPECT_EQ(RealtimeConnectionManager::GetClientID(), -1);
    Step();
    // One frame is enough to choose the room, named after the environment; the join itself may
    // take more frames, hence the pumping below.
    EXPECT_EQ(client->RoomName(), "acme.test");
    ASSERT_TRUE(PumpUntil([&] { Step(); }, [&] { return connects == 1; }));
    EXPECT_TRUE(RealtimeConnectionManager::connected);
    EXPECT_EQ(RealtimeConnectionManager::clientID, client->ClientID());
    EXPECT_EQ(RealtimeConnectionManager::clientID, 1) << "the same room as the other headset";

    server->Stop();
    ASSERT_TRUE(PumpUntil([&] { Step(); }, [&] { return failures == 1; }));
    EXPECT_FALSE(RealtimeConnectionManager::IsConnected());
    // The id outlives the connection, so an id other than -1 does not prove that the room is
    // joined; IsConnected tells that.
    EXPECT_EQ(RealtimeConnectionManager::GetClientID(), 1);
    for (int frame = 0; frame < 10; ++frame) Step();
    EXPECT_EQ(connects, 1) << "nothing rejoins";
}

TEST_F(RealtimeConnectionManagerTest, ALostRoomIsRejoinedWithLeftThenJoinedAndTheNewId) {
    Step();
    ASSERT_TRUE(PumpUntil([&] { Step(); }, [&] { return connects == 1; }));
    int firstID = RealtimeConnectionManager::clientID;

    // Capture starts after the first join, so the counts below cover just the loss and the rejoin.
    engine::LogCapture capture;
    server->Stop();
    ASSERT_TRUE(PumpUntil([&] { Step(); }, [&] { return failures == 1; }));
    EXPECT_EQ(RealtimeConnectionManager::clientID, firstID) << "held over the loss";
    // Tries while the server is down fail without a word or another notification.
    for (int frame = 0; frame < 20; ++frame) {
        Step();
        // Twenty sleeps of 2 ms last at least 40 ms, longer than the first rejoin delay of 10 ms,
        // so a retry can fall due while the server is down.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(failures, 1);
    server->Restart();
    ASSERT_TRUE(PumpUntil([&] { Step(); }, [&] { return connects == 2; }));
    EXPECT_TRUE(RealtimeConnectionManager::connected);
    EXPECT_EQ(RealtimeConnectionManager::clientID, client->ClientID());
    EXPECT_GT(RealtimeConnectionManager::clientID, firstID) << "ids are never handed out again";
    EXPECT_EQ(notifications, (std::vector<std::string>{"connect", "fail", "connect"}));
    std::string log = capture.Text();
    // Counts occurrences rather than lines: the search resumes one character after each hit, so a
    // text found twice in one line counts as two.
    auto lines = [&](const std::string& text) {
        std::size_t count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(lines("lost the room"), 1u) << log;
    EXPECT_EQ(lines("rejoined the room"), 1u) << log;
    EXPECT_LT(log.find("lost the room"), log.find("rejoined the room"));
}

TEST_F(RealtimeConnectionManagerTest, DestroyingTheRoomObjectLeavesTheRoomOnce) {
    Step();
    ASSERT_TRUE(PumpUntil([&] { Step(); }, [&] { return connects == 1; }));
    // The listener below holds this local by reference, so it has to outlive the client, which is
    // destroyed within the test.
    int lefts = 0;
    client->left.AddListener([&](RoomClient&) { ++lefts; });
    // A scene load destroys the object that carries the client and the manager.
    world.Destroy(client->Owner());
    Step();
    EXPECT_FALSE(RealtimeConnectionManager::connected);
    EXPECT_EQ(lefts, 1);
    EXPECT_EQ(failures, 1);
    for (int frame = 0; frame < 5; ++frame) Step();
    EXPECT_EQ(failures, 1) << "nothing rejoins for a destroyed client";
}

TEST_F(RealtimeConnectionManagerTest, AFailedJoinInvokesOnConnectFailed) {
    // Stopped before the first frame, so the very first join fails and the id keeps its reset
    // value.
    server->Stop();
    ASSERT_TRUE(PumpUntil([&] { Step(); }, [&] { return failures == 1; }));
    EXPECT_EQ(connects, 0);
    EXPECT_FALSE(RealtimeConnectionManager::connected);
    EXPECT_EQ(RealtimeConnectionManager::clientID, -1);
}

TEST_F(RealtimeConnectionManagerTest, AClientWithoutServerSettingsTakesTheConfiguredOnes) {
    // Drops the url and seed given in SetUp but not the connection factory, so the address
    // configured below is never dialled: connections still come from the in-process server.
    client->settings = RoomSettings{};
    RoomSettings configured;
    configured.url = "nats://127.0.0.1:1";
    configured.credential = {"token", "secret", 3};
    // Has to come before the first step, where the manager hands these settings to the client.
    RealtimeConnectionManager::SetRoomSettings(configured);
    Step();
    EXPECT_EQ(client->settings.url, "nats://127.0.0.1:1");
    EXPECT_EQ(client->settings.credential.seed, "secret");
    EXPECT_EQ(client->settings.credential.clientID, 3);
    // Either outcome will do here; the wait just lets the attempt finish.
    ASSERT_TRUE(PumpUntil([&] { Step(); }, [&] { return connects + failures == 1; }));
}

TEST(RoomCredentialRequestTest, OnlyATokenASeedAndAClientIdMakeACredential) {
    auto good = RoomCredentialRequest::Read(R"({"jwt": "ey.t.s", "seed": "SU5", "clientID": 7})");
    ASSERT_TRUE(good) << good.ErrorText();
    EXPECT_EQ(good->token, "ey.t.s");
    EXPECT_EQ(good->seed, "SU5");
    EXPECT_EQ(good->clientID, 7);
    // The first three bodies are not JSON objects; the others each have one field missing, empty,
    // null, of the wrong type or out of range. The last id, the largest signed 32-bit integer, is
    // refused although it fits an int.
    for (const char* body :
         {"", "[]", "not json", R"({"jwt": "t", "clientID": 1})", R"({"seed": "p", "clientID": 1})",
          R"({"jwt": "t", "seed": "", "clientID": 1})", R"({"jwt": 5, "seed": "p", "clientID": 1})",
          R"({"jwt": "t", "seed": null, "clientID": 1})", R"({"jwt": "t", "seed": "p"})",
          R"({"jwt": "t", "seed": "p", "clientID": -1})",
          R"({"jwt": "t", "seed": "p", "clientID": 1.5})",
          R"({"jwt": "t", "seed": "p", "clientID": "1"})",
          R"({"jwt": "t", "seed": "p", "clientID": 2147483647})"}) {
        auto read = RoomCredentialRequest::Read(body);
        EXPECT_FALSE(read) << body;
        // The seed is a secret that an error must not repeat. Searching for p with its quotes
        // keeps a p inside an ordinary word from matching.
        EXPECT_EQ(read.ErrorText().find("\"p\""), std::string::npos) << "no value in the error";
    }
}

TEST(RoomCredentialRequestTest, TheAnswerNamesTheRoomServersNodesOrItsOneAddress) {
    // Holds fields without braces; each case adds its own text, starting with a comma, before the
    // closing brace.
    const std::string credential = R"("jwt": "t", "seed": "p", "clientID": 1)";
    struct Case {
        const char* servers;
        std::vector<std::string> expected;
    };
    const Case read[] = {
        {"", {}},
        {R"(, "url": "nats://127.0.0.1:4222")", {"nats://127.0.0.1:4222"}},
        {R"(, "url": "nats://a:1", "urls": ["nats://b.rooms:4222", "tls://c-2.rooms:4443"])",
         {"nats://b.rooms:4222", "tls://c-2.rooms:4443"}},
    };
    for (const Case& item : read) {
        auto answer = RoomCredentialRequest::Read("{" + credential + item.servers + "}");
        ASSERT_TRUE(answer) << item.servers << ": " << answer.ErrorText();
        EXPECT_EQ(answer->servers, item.expected) << item.servers;
    }
    // One bad entry refuses the whole answer: a 5 after a good address is not skipped. An empty
    // list is refused too, unlike a missing one. The other addresses fail for their scheme, user
    // info, missing port, path, wildcard host or trailing text.
    for (const char* servers :
         {R"(, "urls": [])", R"(, "urls": "nats://a:1")", R"(, "urls": ["nats://a:1", 5])",
          R"(, "urls": ["http://a:1"])", R"(, "urls": ["nats://user:pw@a:1"])",
          R"(, "urls": ["nats://a"])", R"(, "urls": ["nats://a:1/x"])",
          R"(, "urls": ["nats://*:1"])", R"(, "url": "nats://a:1 b")", R"(, "url": 4222)"}) {
        EXPECT_FALSE(RoomCredentialRequest::Read("{" + credential + servers + "}")) << servers;
    }
}

}  // namespace
