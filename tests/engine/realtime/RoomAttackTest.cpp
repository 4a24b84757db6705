// A member of an environment who turns against its room: two headsets meet on a real
// nats-server, and an attacker holding one headset's credential drives libnats by hand. Each
// attack is refused by the room server (the test names its error) or dropped by the receivers,
// and the other headset stays in the room, unchanged.
#include "tools/room-service/RoomLimits.h"

#include "engine/core/Log.h"
#include "engine/realtime/NatsRoomConnection.h"
#include "engine/realtime/RoomAddress.h"
#include "engine/realtime/RoomMessages.h"
#include "engine/realtime/UpdateCodec.h"

#include "Headset.h"
#include "NatsServerProcess.h"

#include <gtest/gtest.h>
#include <nats/nats.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace engine::realtime::testing {
namespace {

constexpr const char* ROOM = "acme.test";

// A bare libnats client with a member's credential, as an attacker would write one.
class Attacker {
public:
    Attacker(const NatsServerProcess& server, RoomCredential held)
        : credential(std::move(held)), address("orvel", ROOM) {
        natsOptions* options = nullptr;
        natsOptions_Create(&options);
        natsOptions_SetURL(options, server.Url().c_str());
        UseCredential(options, credential);
        natsOptions_SetCustomInboxPrefix(options, address.InboxPrefix(credential.clientID).c_str());
        natsOptions_SetErrorHandler(options, OnError, this);
        natsOptions_SetTimeout(options, 2000);
        roomservice::ConnectSigned(&connection, options);
        natsOptions_Destroy(options);
        jsOptions jetStreamOptions;
        jsOptions_Init(&jetStreamOptions);
        jetStreamOptions.Wait = 2000;
        if (connection) natsConnection_JetStream(&jetStream, connection, &jetStreamOptions);
    }
    ~Attacker() {
        if (jetStream) jsCtx_Destroy(jetStream);
        if (connection) natsConnection_Destroy(connection);
    }
    bool Connected() const { return jetStream != nullptr; }

    // Whether the room server refused what this client sent with a refusal that starts with
    // `refusal`, within ten seconds. Refusals that come close together may all read as the
    // last one, which the library keeps.
    bool Refused(const std::string& refusal) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] {
            return std::any_of(refusals.begin(), refusals.end(), [&](const std::string& text) {
                return text.rfind(refusal, 0) == 0;
            });
        });
    }
    std::string Refusals() {
        std::lock_guard lock(mutex);
        std::string all;
        for (const std::string& refusal : refusals) all += refusal + "\n";
        return all;
    }

    void Publish(const std::string& subject, const std::vector<std::uint8_t>& bytes) {
        natsConnection_Publish(connection, subject.c_str(), bytes.data(), int(bytes.size()));
        natsConnection_Flush(connection);
    }

    // A JetStream store of `bytes` under `key` of the room's bucket: the library's status and
    // JetStream's error code (0 when stored).
    struct Stored {
        natsStatus status = NATS_OK;
        int errorCode = 0;
    };
    Stored Store(const std::string& key, const std::vector<std::uint8_t>& bytes) {
        jsPubAck* ack = nullptr;
        jsErrCode code = jsErrCode(0);
        const std::string subject = "$KV." + address.Bucket() + "." + key;
        natsStatus status = js_Publish(&ack, jetStream, subject.c_str(), bytes.data(),
                                       int(bytes.size()), nullptr, &code);
        if (ack) jsPubAck_Destroy(ack);
        return {status, int(code)};
    }

    jsCtx* JetStream() const { return jetStream; }
    const RoomAddress& Address() const { return address; }
    int ID() const { return credential.clientID; }

private:
    static void OnError(natsConnection* connection, natsSubscription*, natsStatus status,
                        void* closure) {
        if (status != NATS_NOT_PERMITTED) return;
        auto* attacker = static_cast<Attacker*>(closure);
        const char* text = nullptr;
        natsConnection_GetLastError(connection, &text);
        {
            std::lock_guard lock(attacker->mutex);
            attacker->refusals.push_back(text ? text : "");
        }
        attacker->changed.notify_all();
    }

    RoomCredential credential;
    RoomAddress address;
    natsConnection* connection = nullptr;
    jsCtx* jetStream = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> refusals;
};

std::vector<std::uint8_t> StoredName(int writer, const std::string& name) {
    UpdateWriter update;
    update.Write(2, RealtimeString(name));
    return EncodeStoredRecord({writer, update.Take()});
}

class RoomAttackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        RoomSettings adaSettings = server.SettingsFor(ROOM);
        RoomSettings benSettings = server.SettingsFor(ROOM);
        benCredential = benSettings.credential;
        for (RoomSettings* settings : {&adaSettings, &benSettings}) {
            settings->heartbeatSeconds = 0.1;
            // The attacker's blocking calls hold the frames back; nobody is to time out here.
            settings->presenceTimeoutSeconds = 600.0;
        }
        auto factory = [](const RoomSettings& settings) {
            return MakeNatsRoomConnection(settings);
        };
        ada = std::make_unique<Headset>(adaSettings, factory);
        ben = std::make_unique<Headset>(benSettings, factory);
        ada->client->Connect(ROOM);
        ben->client->Connect(ROOM);
        ASSERT_TRUE(Until([&] {
            return ada->client->Clients().size() == 2 && ben->client->Clients().size() == 2 &&
                   AdaOn(*ben) && AdaOn(*ben)->Model() && ada->AvatarProbe(adaID()) &&
                   ada->AvatarProbe(adaID())->Model() && ada->SharedModel() && ben->SharedModel();
        }));
        ada->AvatarProbe(adaID())->Model()->name.Set("Ada");
        ASSERT_TRUE(Until([&] { return AdaOn(*ben)->Model()->name.Get() == "Ada"; }));
        attacker = std::make_unique<Attacker>(server, benCredential);
        ASSERT_TRUE(attacker->Connected());
    }

    int adaID() const { return ada->client->ClientID(); }
    ProbeComponent* AdaOn(const Headset& headset) const { return headset.AvatarProbe(adaID()); }

    bool Until(const std::function<bool()>& done) {
        return PumpUntil(
            [&] {
                ada->Step();
                ben->Step();
            },
            done);
    }

    // A write the room stores and the headsets apply, after everything the attacker sent before
    // it: once Ada sees it, she has seen the attack.
    void Marker(int number) {
        UpdateWriter update;
        update.Write(3, std::int32_t(number));
        const std::string key = attacker->Address().ModelKey(-1, ada->SharedModel()->Key());
        ASSERT_EQ(attacker->Store(key, EncodeStoredRecord({attacker->ID(), update.Take()})).status,
                  NATS_OK);
        ASSERT_TRUE(Until([&] {
            return ada->SharedModel()->number.Get() == number &&
                   ben->SharedModel()->number.Get() == number;
        }));
    }

    // Ada is still in the room, seen by Ben as before, her name hers on both headsets.
    void ExpectAdaUnharmed() {
        EXPECT_TRUE(ada->client->Connected());
        EXPECT_EQ(ada->leftCount, 0);
        EXPECT_EQ(ada->client->Clients().size(), 2u);
        ASSERT_NE(AdaOn(*ben), nullptr);
        EXPECT_EQ(AdaOn(*ben)->Model()->name.Get(), "Ada");
        EXPECT_EQ(ada->AvatarProbe(adaID())->Model()->name.Get(), "Ada");
    }

    NatsServerProcess server{{ROOM}};
    RoomCredential benCredential;
    std::unique_ptr<Headset> ada, ben;
    std::unique_ptr<Attacker> attacker;
};

TEST_F(RoomAttackTest, TheRoomServerRefusesToWipeTheRoomOrHandOutIds) {
    const std::string stream = "KV_" + attacker->Address().Bucket();
    jsErrCode code = jsErrCode(0);
    EXPECT_NE(js_PurgeStream(attacker->JetStream(), stream.c_str(), nullptr, &code), NATS_OK);
    EXPECT_TRUE(attacker->Refused("Permissions Violation for Publish to \"$JS.API.STREAM.PURGE." +
                                  stream + "\""))
        << attacker->Refusals();
    EXPECT_NE(js_DeleteStream(attacker->JetStream(), stream.c_str(), nullptr, &code), NATS_OK);
    EXPECT_TRUE(attacker->Refused("Permissions Violation for Publish to \"$JS.API.STREAM.DELETE." +
                                  stream + "\""))
        << attacker->Refusals();

    // The counter the platform hands ids out from, pointed anywhere.
    const std::string counter = attacker->Address().RoomToken() + ".clients";
    EXPECT_NE(attacker->Store(counter, {'9', '9', '9'}).status, NATS_OK);
    EXPECT_TRUE(attacker->Refused("Permissions Violation for Publish to \"$KV." +
                                  attacker->Address().Bucket() + "." + counter + "\""))
        << attacker->Refusals();

    // A roll-up of a key of its own would purge the whole bucket: the bucket takes none.
    natsMsg* message = nullptr;
    const std::string own = "$KV." + attacker->Address().Bucket() + "." +
                            attacker->Address().ModelKey(attacker->ID(), "v.x.0");
    natsMsg_Create(&message, own.c_str(), nullptr, "x", 1);
    natsMsgHeader_Set(message, "Nats-Rollup", "all");
    jsPubAck* ack = nullptr;
    EXPECT_NE(js_PublishMsg(&ack, attacker->JetStream(), message, nullptr, &code), NATS_OK);
    EXPECT_EQ(int(code), 10111) << "rollup not permitted";
    natsMsg_Destroy(message);

    Marker(1);
    ExpectAdaUnharmed();
    // A newcomer still gets in, with an id nobody holds.
    RoomSettings newcomer = server.SettingsFor(ROOM);
    EXPECT_GT(newcomer.credential.clientID, benCredential.clientID);
}

TEST_F(RoomAttackTest, NoMemberSpeaksForAnotherOrFillsTheRoomWithMadeUpClients) {
    LogCapture capture;
    // Presence of 64 made-up clients: refused on their own subjects, dropped on the attacker's.
    for (int id = 1000; id < 1064; ++id) {
        attacker->Publish(attacker->Address().PresenceSubject(id),
                          EncodePresence({PresenceKind::Hello, id}));
        attacker->Publish(attacker->Address().PresenceSubject(attacker->ID()),
                          EncodePresence({PresenceKind::Hello, id}));
    }
    // The made-up ids 1000 to 1063 all start with "10".
    EXPECT_TRUE(attacker->Refused("Permissions Violation for Publish to \"" +
                                  attacker->Address().PresenceSubject(10)))
        << attacker->Refusals();

    // Ada's name tag: under her id the server refuses the write; under the attacker's own id, or
    // among the shared models, the headsets ignore it.
    const std::string avatarKey = ada->AvatarProbe(adaID())->Model()->Key();
    const RoomAddress& room = attacker->Address();
    EXPECT_NE(
        attacker->Store(room.ModelKey(adaID(), avatarKey), StoredName(adaID(), "Mallory")).status,
        NATS_OK);
    EXPECT_TRUE(attacker->Refused("Permissions Violation for Publish to \"$KV." + room.Bucket() +
                                  "." + room.ModelKey(adaID(), avatarKey) + "\""))
        << attacker->Refusals();
    EXPECT_EQ(
        attacker->Store(room.ModelKey(attacker->ID(), avatarKey), StoredName(adaID(), "Mallory"))
            .status,
        NATS_OK);
    EXPECT_EQ(attacker->Store(room.ModelKey(-1, avatarKey), StoredName(adaID(), "Mallory")).status,
              NATS_OK);

    // Ada's head: on her subject refused, on the attacker's own dropped by the receivers.
    UpdateWriter pose;
    pose.Write(7, glm::vec3(9.0f, 9.0f, 9.0f));
    const std::vector<std::uint8_t> forged = EncodeUnreliable({adaID(), avatarKey, pose.Take()});
    attacker->Publish(room.UnreliableSubject(adaID()), forged);
    EXPECT_TRUE(attacker->Refused("Permissions Violation for Publish to \"" +
                                  room.UnreliableSubject(adaID()) + "\""))
        << attacker->Refusals();
    attacker->Publish(room.UnreliableSubject(attacker->ID()), forged);

    Marker(2);
    ada->client->Flush();
    ExpectAdaUnharmed();
    EXPECT_EQ(AdaOn(*ben)->Model()->position.Get(), glm::vec3(0.0f)) << "her head did not move";
    EXPECT_EQ(ada->avatars->AvatarCount(), 2u) << "no made-up client has an avatar";
    EXPECT_EQ(ben->avatars->AvatarCount(), 2u);
    // A real newcomer is seen at once.
    RoomSettings settings = server.SettingsFor(ROOM);
    Headset carol(settings, [](const RoomSettings& room) { return MakeNatsRoomConnection(room); });
    carol.client->Connect(ROOM);
    ASSERT_TRUE(PumpUntil(
        [&] {
            ada->Step();
            ben->Step();
            carol.Step();
        },
        [&] { return ada->avatars->AvatarCount() == 3 && carol.avatars->AvatarCount() == 3; }));
    std::size_t forgedLines = 0;
    for (const LogEntry& entry : capture.Entries()) {
        forgedLines += entry.message.find("sent by client") != std::string::npos;
    }
    EXPECT_LE(forgedLines, 4u) << "a line a second for each kind and headset:\n" << capture.Text();
}

TEST_F(RoomAttackTest, TheRoomsBucketHoldsNoMoreThanItsBounds) {
    const RoomAddress& room = attacker->Address();
    // The bucket refuses a value past its bound.
    Attacker::Stored tooLong =
        attacker->Store(room.ModelKey(attacker->ID(), "v.big.1"),
                        std::vector<std::uint8_t>(roomservice::ROOM_VALUE_BYTES + 2048, 'x'));
    EXPECT_EQ(tooLong.errorCode, 10054) << "message size exceeds maximum allowed";

    // 400 keys of 60 KB: the bucket takes what its bytes allow and refuses the rest.
    int stored = 0;
    int refusedCode = 0;
    for (int index = 0; index < 400; ++index) {
        Attacker::Stored result =
            attacker->Store(room.ModelKey(attacker->ID(), "v.fill." + std::to_string(index)),
                            std::vector<std::uint8_t>(60 * 1000, 'x'));
        if (result.status == NATS_OK) {
            ++stored;
        } else {
            refusedCode = result.errorCode;
            break;
        }
    }
    EXPECT_LE(std::int64_t(stored) * 60 * 1000, roomservice::ROOM_BYTES);
    EXPECT_LT(stored, 400);
    EXPECT_NE(refusedCode, 0) << "refused by the bucket's bound";
    Marker(3);
    ExpectAdaUnharmed();

    // A megabyte is past what the server takes from a member at all: it ends the connection.
    EXPECT_NE(attacker
                  ->Store(room.ModelKey(attacker->ID(), "v.big.0"),
                          std::vector<std::uint8_t>(1024 * 1024, 'x'))
                  .status,
              NATS_OK);
    ExpectAdaUnharmed();
}

}  // namespace
}  // namespace engine::realtime::testing
