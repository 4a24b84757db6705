#include "engine/core/Log.h"
#include "engine/realtime/NatsRoomConnection.h"
#include "engine/realtime/RoomAddress.h"

#include "Headset.h"
#include "NatsServerProcess.h"
#include "RoomContract.h"

#include <nats/nats.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <set>
#include <vector>

extern char** environ;

namespace engine::realtime::testing {
namespace {

// A headset in a process of its own, so that it can be killed.
class ProcessPeer final : public RoomPeer {
public:
    ProcessPeer(const RoomSettings& settings, const std::string& roomName) {
        // The credential goes through the environment, never the command line.
        std::vector<std::string> variables = {"ORVEL_NATS_URL=" + settings.url,
                                              "ORVEL_NATS_USER=" + settings.user,
                                              "ORVEL_NATS_PASSWORD=" + settings.password,
                                              "ORVEL_NATS_PREFIX=" + settings.subjectPrefix};
        std::vector<char*> environment;
        for (std::string& variable : variables) environment.push_back(variable.data());
        environment.push_back(nullptr);
        std::string heartbeat = std::to_string(settings.heartbeatSeconds);
        std::string room = roomName;
        char* arguments[] = {const_cast<char*>(ORVEL_REALTIME_TEST_PEER), room.data(),
                             heartbeat.data(), nullptr};
        if (posix_spawn(&pid, ORVEL_REALTIME_TEST_PEER, nullptr, nullptr, arguments,
                        environment.data()) != 0) {
            pid = -1;
        }
    }
    ~ProcessPeer() override { Kill(); }
    void Kill() override {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

private:
    pid_t pid = -1;
};

class NatsBackend final : public RoomBackend {
public:
    NatsBackend() { started = server.Start(); }
    RoomSettings Settings() override {
        RoomSettings settings;
        settings.url = server.Url();
        settings.user = server.User();
        settings.password = server.Password();
        settings.subjectPrefix = prefix;
        // Short enough to keep the suite quick, long enough that a loaded machine (the whole
        // suite runs in parallel) does not miss a heartbeat or a JetStream answer.
        settings.heartbeatSeconds = 0.1;
        settings.presenceTimeoutSeconds = 1.5;
        settings.requestTimeoutSeconds = 5.0;
        return settings;
    }
    RoomClient::ConnectionFactory Factory() override {
        return [](const RoomSettings& settings) { return MakeNatsRoomConnection(settings); };
    }
    void StopServer() override { server.Stop(); }
    std::unique_ptr<RoomPeer> StartPeer(const std::string& roomName) override {
        return std::make_unique<ProcessPeer>(Settings(), roomName);
    }

    NatsServerProcess server;
    bool started = false;
    std::string prefix = "test" + RandomHex(4);
};

INSTANTIATE_TEST_SUITE_P(Nats, RoomContractTest,
                         ::testing::Values(BackendParameter{"Nats",
                                                            [] {
                                                                auto backend =
                                                                    std::make_unique<NatsBackend>();
                                                                EXPECT_TRUE(backend->started)
                                                                    << "nats-server did not start";
                                                                return backend;
                                                            }}),
                         BackendName);

// Joins with `settings` and waits for the outcome.
struct JoinOutcome {
    bool joined = false;
    bool left = false;
    std::string log;
};

JoinOutcome TryJoin(const RoomSettings& settings) {
    LogCapture capture;
    Headset headset(settings, [](const RoomSettings& roomSettings) {
        return MakeNatsRoomConnection(roomSettings);
    });
    headset.client->Connect("acme.test");
    PumpUntil([&] { headset.Step(); }, [&] { return headset.joinedCount + headset.leftCount > 0; });
    return {headset.joinedCount == 1, headset.leftCount == 1, capture.Text()};
}

TEST(NatsRoomConnectionTest, TheConfiguredCredentialIsRequiredAndNeverLogged) {
    NatsBackend backend;
    ASSERT_TRUE(backend.started);
    RoomSettings good = backend.Settings();

    RoomSettings wrong = good;
    wrong.password = "wrong-" + RandomHex(8);
    JoinOutcome refused = TryJoin(wrong);
    EXPECT_TRUE(refused.left);
    EXPECT_FALSE(refused.joined);
    EXPECT_EQ(refused.log.find(wrong.password), std::string::npos) << refused.log;

    RoomSettings none = good;
    none.user.clear();
    none.password.clear();
    JoinOutcome missing = TryJoin(none);
    EXPECT_TRUE(missing.left);
    EXPECT_NE(missing.log.find("no room credential"), std::string::npos) << missing.log;

    RoomSettings noServer = good;
    noServer.url.clear();
    EXPECT_TRUE(TryJoin(noServer).left);

    RoomSettings badPrefix = good;
    badPrefix.subjectPrefix = "orvel.>";
    EXPECT_TRUE(TryJoin(badPrefix).left);

    JoinOutcome accepted = TryJoin(good);
    EXPECT_TRUE(accepted.joined);
    EXPECT_EQ(accepted.log.find(good.password), std::string::npos) << accepted.log;
}

// A client with the room's credential that writes the room's bucket directly.
class BucketWriter {
public:
    explicit BucketWriter(const RoomSettings& settings) {
        natsOptions* options = nullptr;
        natsOptions_Create(&options);
        natsOptions_SetURL(options, settings.url.c_str());
        natsOptions_SetUserInfo(options, settings.user.c_str(), settings.password.c_str());
        natsConnection_Connect(&connection, options);
        natsOptions_Destroy(options);
        if (connection) natsConnection_JetStream(&jetStream, connection, nullptr);
        std::string bucket = RoomAddress(settings.subjectPrefix, "acme.test").Bucket();
        if (jetStream) js_KeyValue(&store, jetStream, bucket.c_str());
    }
    ~BucketWriter() {
        if (store) kvStore_Destroy(store);
        if (jetStream) jsCtx_Destroy(jetStream);
        if (connection) natsConnection_Destroy(connection);
    }
    bool Put(const std::string& key, const std::string& value) {
        std::uint64_t revision = 0;
        return store && kvStore_PutString(&revision, store, key.c_str(), value.c_str()) == NATS_OK;
    }

private:
    natsConnection* connection = nullptr;
    jsCtx* jetStream = nullptr;
    kvStore* store = nullptr;
};

TEST(NatsRoomConnectionTest, AWrittenCounterNeverBreaksJoinsNorHandsOutALiveId) {
    NatsBackend backend;
    ASSERT_TRUE(backend.started);
    Room room(backend);
    std::set<int> held;
    auto join = [&](const std::string& why) {
        Headset& headset = room.Add();
        bool settled = room.Until([&] { return headset.joinedCount + headset.leftCount > 0; });
        EXPECT_TRUE(settled && headset.client->Connected()) << why;
        EXPECT_TRUE(held.insert(headset.client->ClientID()).second)
            << why << ": id " << headset.client->ClientID() << " is held by a live client";
        EXPECT_GE(headset.client->ClientID(), 0) << why;
    };
    join("a fresh room");
    join("a second client");
    BucketWriter writer(backend.Settings());
    std::string counter = RoomAddress(backend.prefix, "acme.test").ClientCounterKey();
    for (const char* value : {"0", "2147483647", "2147483646", "-5", "banana", "", "1e3"}) {
        ASSERT_TRUE(writer.Put(counter, value)) << value;
        join(std::string("after the counter was set to \"") + value + "\"");
    }
    join("after the repairs");
}

TEST(NatsRoomConnectionTest, ThirtyTwoHeadsetsJoiningAFreshServerAtOnceAllGetIn) {
    NatsBackend backend;
    ASSERT_TRUE(backend.started);
    Room room(backend);
    constexpr int HEADSETS = 32;
    for (int index = 0; index < HEADSETS; ++index) room.Add();
    ASSERT_TRUE(room.Until(
        [&] {
            for (const auto& headset : room.headsets) {
                if (headset->joinedCount + headset->leftCount == 0) return false;
            }
            return true;
        },
        std::chrono::seconds(60)));
    std::set<int> ids;
    for (const auto& headset : room.headsets) {
        EXPECT_TRUE(headset->client->Connected());
        EXPECT_EQ(headset->leftCount, 0);
        ids.insert(headset->client->ClientID());
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(HEADSETS)) << "each its own id";
}

}  // namespace
}  // namespace engine::realtime::testing
