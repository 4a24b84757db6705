#include "engine/core/Log.h"
#include "engine/realtime/NatsRoomConnection.h"
#include "engine/realtime/RoomAddress.h"
#include "engine/realtime/RoomMessages.h"

#include "Headset.h"
#include "NatsServerProcess.h"
#include "RoomContract.h"

#include <nats/nats.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

extern char** environ;

namespace engine::realtime::testing {
namespace {

// A headset in a process of its own, so that it can be killed.
class ProcessPeer final : public RoomPeer {
public:
    ProcessPeer(const RoomSettings& settings, const std::string& roomName) {
        // The credential goes through the environment, never the command line.
        std::vector<std::string> variables = {
            "ORVEL_NATS_URL=" + settings.url, "ORVEL_NATS_TOKEN=" + settings.credential.token,
            "ORVEL_NATS_SEED=" + settings.credential.seed,
            "ORVEL_NATS_CLIENT_ID=" + std::to_string(settings.credential.clientID),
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
    RoomCredential NewCredential(const std::string& roomName) override {
        return server.Issue(roomName);
    }
    RoomSettings Settings(const std::string& roomName) override {
        RoomSettings settings = server.SettingsFor(roomName);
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
    void StartServer() override { EXPECT_TRUE(server.Start()); }
    std::unique_ptr<RoomPeer> StartPeer(const std::string& roomName) override {
        return std::make_unique<ProcessPeer>(Settings(roomName), roomName);
    }

    // Each environment's room lives in its own account.
    NatsServerProcess server{{"acme.test", "other.test"}};
    bool started = false;
};

// The parameter carries a function rather than a finished backend, so registering the suite does
// not start a server.
INSTANTIATE_TEST_SUITE_P(Nats, RoomContractTest,
                         ::testing::Values(BackendParameter{"Nats",
                                                            [] {
                                                                auto backend =
                                                                    std::make_unique<NatsBackend>();
                                                                // This has to be EXPECT: a fatal ASSERT returns
                                                                // without a value, which a lambda that returns the
                                                                // backend cannot do.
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

// The capture is created before the headset, so it also covers what is logged while the client is
// built and connecting.
JoinOutcome TryJoin(const RoomSettings& settings) {
    LogCapture capture;
    Headset headset(settings, [](const RoomSettings& roomSettings) {
        return MakeNatsRoomConnection(roomSettings);
    });
    headset.client->Connect("acme.test");
    // Either outcome ends the wait, so a refused join need not run into the time-out.
    PumpUntil([&] { headset.Step(); }, [&] { return headset.joinedCount + headset.leftCount > 0; });
    // Both flags ask for a count of exactly one. If neither event came, both are false, which
    // fails the tests that expect one of them.
    return {headset.joinedCount == 1, headset.leftCount == 1, capture.Text()};
}

TEST(NatsRoomConnectionTest, TheIssuedCredentialIsRequiredAndNeverLogged) {
    NatsBackend backend;
    ASSERT_TRUE(backend.started);
    RoomSettings good = backend.Settings("acme.test");

    RoomSettings wrong = good;
    wrong.credential.seed = backend.NewCredential("acme.test").seed;
    JoinOutcome refused = TryJoin(wrong);
    EXPECT_TRUE(refused.left) << "a seed that is not the token's own proves nothing";
    EXPECT_FALSE(refused.joined);

    RoomSettings otherRoom = good;
    otherRoom.credential = backend.NewCredential("other.test");
    JoinOutcome elsewhere = TryJoin(otherRoom);
    EXPECT_TRUE(elsewhere.left) << "another environment's credential";
    EXPECT_NE(elsewhere.log.find("the room server refused: Permissions Violation"),
              std::string::npos)
        << elsewhere.log;

    RoomSettings none = good;
    none.credential = {};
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
    for (const JoinOutcome& outcome : {refused, elsewhere, missing, accepted}) {
        EXPECT_FALSE(HoldsAKeySeed(outcome.log)) << outcome.log;
    }
}

// The platform's own user of the room's account, which may remove the room's bucket.
class BucketOperator {
public:
    explicit BucketOperator(const NatsServerProcess& server)
        : credential(server.OperatorOf("acme.test")) {
        natsOptions* options = nullptr;
        natsOptions_Create(&options);
        natsOptions_SetURL(options, server.Url().c_str());
        UseCredential(options, credential);
        roomservice::ConnectSigned(&connection, options);
        natsOptions_Destroy(options);
        if (connection) natsConnection_JetStream(&jetStream, connection, nullptr);
    }
    ~BucketOperator() {
        if (jetStream) jsCtx_Destroy(jetStream);
        if (connection) natsConnection_Destroy(connection);
    }
    bool DeleteBucket(const std::string& bucket) {
        return jetStream && js_DeleteKeyValue(jetStream, bucket.c_str()) == NATS_OK;
    }

private:
    RoomCredential credential;
    natsConnection* connection = nullptr;
    jsCtx* jetStream = nullptr;
};

// What a connection driven directly reports, from its own threads.
class RecordingListener final : public RoomConnectionListener {
public:
    struct Finished {
        bool accepted = false;
        std::uint64_t revision = 0;
    };

    void Joined(int, std::vector<StoredEntry>) override {
        Record([&] { joined = true; });
    }
    void JoinFailed(std::string, JoinRetry) override {
        Record([&] { failed = true; });
    }
    void StoredChanged(StoredEntry entry) override {
        Record([&] { erasures += entry.erased; });
    }
    void WriteFinished(std::string, bool accepted, std::uint64_t revision) override {
        Record([&] { writes.push_back({accepted, revision}); });
    }
    void Received(RoomChannel, int, std::vector<std::uint8_t>) override {}
    void Closed(std::string) override {
        Record([&] { closed = true; });
    }

    // Waits up to ten seconds for `done`, read under the listener's lock.
    bool Until(const std::function<bool()>& done) {
        // The condition is checked before waiting, so a change that came earlier is not missed.
        // False means it still did not hold at the deadline. `done` runs with the mutex held and
        // must not call back into Until, since the mutex is not recursive.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), done);
    }

    bool joined = false;
    bool failed = false;
    bool closed = false;
    int erasures = 0;
    std::vector<Finished> writes;

private:
    template <typename Change>
    void Record(Change&& change) {
        {
            std::lock_guard lock(mutex);
            change();
        }
        // Notified after the lock is released, so a woken waiter can take the mutex at once.
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
};

// The room alone decides each reliable write by its revision: a create of a key that holds
// state, or an update from a stale revision, is refused; a create over an erased key is taken;
// and with the bucket gone (its operator removed it) a write is refused at once rather than left
// waiting, and the connection reports the room lost.
TEST(NatsRoomConnectionTest, ReliableWritesAreDecidedByTheRoomAtTheRevisionTheyName) {
    NatsBackend backend;
    ASSERT_TRUE(backend.started);
    RoomSettings settings = backend.Settings("acme.test");
    // Past the listener's watchdog, so a write refused only by the time-out fails the test.
    settings.requestTimeoutSeconds = 60.0;
    NatsRoomConnection connection(settings);
    auto listener = std::make_shared<RecordingListener>();
    connection.Join("acme.test", listener);
    ASSERT_TRUE(listener->Until([&] { return listener->joined || listener->failed; }));
    ASSERT_TRUE(listener->joined);

    enum class Expect { Nothing, Latest, Stale };
    struct Step {
        const char* what;
        bool eraseFirst;
        Expect revision;
        bool accepted;
    };
    const Step steps[] = {
        {"a create of a new key", false, Expect::Nothing, true},
        {"a create of a key that holds state", false, Expect::Nothing, false},
        {"an update at the latest revision", false, Expect::Latest, true},
        {"an update at a stale revision", false, Expect::Stale, false},
        {"a create over an erased key", true, Expect::Nothing, true},
        {"an update after the create over the erased key", false, Expect::Latest, true},
    };
    std::uint64_t latest = 0, stale = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.eraseFirst) {
            connection.Erase(-1, "v.shared.0");
            ASSERT_TRUE(listener->Until([&] { return listener->erasures == 1; }));
        }
        const std::uint64_t expected = step.revision == Expect::Nothing  ? 0
                                       : step.revision == Expect::Latest ? latest
                                                                         : stale;
        const std::size_t before = listener->writes.size();
        connection.Write(-1, "v.shared.0", {std::uint8_t(before)}, expected);
        ASSERT_TRUE(listener->Until([&] { return listener->writes.size() == before + 1; }));
        const RecordingListener::Finished finished = listener->writes.back();
        EXPECT_EQ(finished.accepted, step.accepted);
        if (finished.accepted) {
            EXPECT_GT(finished.revision, latest);
            stale = latest;
            latest = finished.revision;
        }
    }

    BucketOperator platform(backend.server);
    ASSERT_TRUE(platform.DeleteBucket(RoomAddress(settings.subjectPrefix, "acme.test").Bucket()));
    const std::size_t before = listener->writes.size();
    connection.Write(-1, "v.shared.0", {9}, latest);
    ASSERT_TRUE(listener->Until([&] { return listener->writes.size() == before + 1; }))
        << "a write nobody can store is refused by the server's answer";
    EXPECT_FALSE(listener->writes.back().accepted);
    EXPECT_TRUE(listener->Until([&] { return listener->closed; }))
        << "a watch that ends after the join is a lost room";
    connection.Close();
}

// libnats may call back after a connection was closed and freed; with the room's presence
// arriving all the while, connections joined and destroyed one after another free nothing a
// callback still uses (the address sanitizer build checks it).
TEST(NatsRoomConnectionTest, ConnectionsDestroyedWhileMessagesArriveFreeNothingInUse) {
    NatsBackend backend;
    ASSERT_TRUE(backend.started);
    const RoomCredential platform = backend.server.OperatorOf("acme.test");
    natsOptions* options = nullptr;
    natsOptions_Create(&options);
    natsOptions_SetURL(options, backend.server.Url().c_str());
    UseCredential(options, platform);
    natsConnection* flooder = nullptr;
    ASSERT_EQ(roomservice::ConnectSigned(&flooder, options), NATS_OK);
    natsOptions_Destroy(options);
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        const RoomAddress address("orvel", "acme.test");
        int id = 0;
        while (flooding) {
            const std::vector<std::uint8_t> beat = EncodePresence({PresenceKind::Beat, id});
            natsConnection_Publish(flooder, address.PresenceSubject(id).c_str(), beat.data(),
                                   int(beat.size()));
            id = (id + 1) % 50;
        }
    });
    for (int round = 0; round < 10; ++round) {
        auto listener = std::make_shared<RecordingListener>();
        auto connection = std::make_unique<NatsRoomConnection>(backend.Settings("acme.test"));
        connection->Join("acme.test", listener);
        ASSERT_TRUE(listener->Until([&] { return listener->joined || listener->failed; }));
        connection->Write(-1, "v.shared.0", {std::uint8_t(round)}, 0);
        connection.reset();
    }
    flooding = false;
    flood.join();
    natsConnection_Destroy(flooder);
}

// A join that begins while the room has no bucket yet (the platform makes it at a first issue)
// keeps looking for it and gets in once it is there. Each look is answered here, so the join
// never waits out the request time-out, which is past the listener's watchdog.
TEST(NatsRoomConnectionTest, AJoinBegunBeforeTheBucketIsMadeGetsInOnceItIs) {
    NatsBackend backend;
    ASSERT_TRUE(backend.started);
    RoomSettings settings = backend.Settings("acme.test");
    settings.requestTimeoutSeconds = 60.0;
    BucketOperator platform(backend.server);
    ASSERT_TRUE(platform.DeleteBucket(RoomAddress(settings.subjectPrefix, "acme.test").Bucket()));
    NatsRoomConnection connection(settings);
    auto listener = std::make_shared<RecordingListener>();
    connection.Join("acme.test", listener);
    // The next sign-in makes the bucket again.
    EXPECT_GE(backend.NewCredential("acme.test").clientID, 0);
    ASSERT_TRUE(listener->Until([&] { return listener->joined || listener->failed; }));
    EXPECT_TRUE(listener->joined);
    connection.Close();
}

TEST(NatsRoomConnectionTest, ThirtyTwoHeadsetsJoiningAFreshServerAtOnceAllGetIn) {
    NatsBackend backend;
    ASSERT_TRUE(backend.started);
    Room room(backend);
    constexpr int HEADSETS = 32;
    for (int index = 0; index < HEADSETS; ++index) room.Add();
    // A try that a loaded server let time out is tried again: every headset ends in the room.
    LogCapture capture;
    ASSERT_TRUE(room.Until(
        [&] {
            for (const auto& headset : room.headsets) {
                if (!headset->client->Connected()) return false;
            }
            return true;
        },
        std::chrono::seconds(60)))
        << capture.Text();
    std::set<int> ids;
    for (const auto& headset : room.headsets) ids.insert(headset->client->ClientID());
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(HEADSETS)) << "each its own id";
}

}  // namespace
}  // namespace engine::realtime::testing
