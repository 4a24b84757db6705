/*
 * Runs one set of behaviour tests against whatever room backend the test parameter makes, so that
 * joins, leaves, stored state and unreliable updates look the same on each. A test makes its
 * backend, adds headsets to a Room and pumps them on its own thread until the expected state
 * shows. To count, cut or observe traffic, it wraps the backend's connection or listener in a
 * forwarding class; to send bytes a headset would not, it joins with a bare connection. Callbacks
 * may come on a connection's own thread, so what they share with a test is atomic or held under a
 * mutex.
 */
#include "RoomContract.h"

#include "engine/core/Log.h"
#include "engine/realtime/RoomMessages.h"
#include "engine/realtime/UpdateCodec.h"

#include "Headset.h"

#include <glm/gtc/quaternion.hpp>
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace engine::realtime::testing {
namespace {

using ::testing::ElementsAre;

// Pumps the room until each of the two headsets holds both avatars; false at the watchdog.
bool UntilEachSeesTwo(Room& room, Headset& a, Headset& b) {
    // A headset's own avatar counts too, so two means itself and the other. Avatars follow from a
    // join, so callers need not wait for the connection first.
    return room.Until(
        [&] { return a.avatars->AvatarCount() == 2 && b.avatars->AvatarCount() == 2; });
}

// Hands every call on to the connection it wraps; the counting connections below change only the
// calls they count.
class ForwardingConnection : public RoomConnection {
public:
    // Takes sole ownership of the wrapped connection, which lives exactly as long as the wrapper.
    explicit ForwardingConnection(std::unique_ptr<RoomConnection> inner)
        : inner(std::move(inner)) {}
    void Join(const std::string& roomName,
              std::shared_ptr<RoomConnectionListener> listener) override {
        inner->Join(roomName, std::move(listener));
    }
    void Write(int owner, const std::string& key, std::vector<std::uint8_t> value,
               std::uint64_t revision) override {
        inner->Write(owner, key, std::move(value), revision);
    }
    void Erase(int owner, const std::string& key) override { inner->Erase(owner, key); }
    void Publish(RoomChannel channel, const std::vector<std::uint8_t>& message) override {
        inner->Publish(channel, message);
    }
    void Close() override { inner->Close(); }

private:
    std::unique_ptr<RoomConnection> inner;
};

// Counts what a headset sends, to prove that an equal write sends nothing.
class CountingConnection final : public ForwardingConnection {
public:
    // The counter is shared because the factory that makes these connections may be called more
    // than once: each new connection adds to the same total, and the test can still read it after
    // a connection is gone.
    CountingConnection(std::unique_ptr<RoomConnection> inner,
                       std::shared_ptr<std::atomic<int>> sent)
        : ForwardingConnection(std::move(inner)), sent(std::move(sent)) {}
    void Write(int owner, const std::string& key, std::vector<std::uint8_t> value,
               std::uint64_t revision) override {
        // Counted before the call is handed on, so by the time another headset shows the value,
        // the count already includes it.
        ++*sent;
        ForwardingConnection::Write(owner, key, std::move(value), revision);
    }
    void Publish(RoomChannel channel, const std::vector<std::uint8_t>& message) override {
        // Presence is left out: heartbeats go out by the clock and would move the count though
        // nobody wrote anything.
        if (channel == RoomChannel::Unreliable) ++*sent;
        ForwardingConnection::Publish(channel, message);
    }

private:
    std::shared_ptr<std::atomic<int>> sent;
};

// Counts the presence messages that a headset's connection hands on, on the connection's own
// thread: a test can wait for them to be queued without stepping the headset.
class PresenceCountingListener final : public RoomConnectionListener {
public:
    PresenceCountingListener(std::shared_ptr<RoomConnectionListener> inner,
                             std::shared_ptr<std::atomic<int>> handed)
        : inner(std::move(inner)), handed(std::move(handed)) {}
    void Joined(int id, std::vector<StoredEntry> snapshot) override {
        inner->Joined(id, std::move(snapshot));
    }
    void JoinFailed(std::string reason, JoinRetry retry) override {
        inner->JoinFailed(std::move(reason), retry);
    }
    void StoredChanged(StoredEntry entry) override { inner->StoredChanged(std::move(entry)); }
    void WriteFinished(std::string key, bool accepted, std::uint64_t revision) override {
        inner->WriteFinished(std::move(key), accepted, revision);
    }
    void Received(RoomChannel channel, int sender, std::vector<std::uint8_t> message) override {
        // The message is handed on first and counted after. A test that reads a count of n then
        // knows that the headset's listener has had all n; counted first, the last one could still
        // be on its way.
        inner->Received(channel, sender, std::move(message));
        if (channel == RoomChannel::Presence) ++*handed;
    }
    void Closed(std::string reason) override { inner->Closed(std::move(reason)); }

private:
    std::shared_ptr<RoomConnectionListener> inner;
    std::shared_ptr<std::atomic<int>> handed;
};

// Incoming messages reach the listener and not the connection, so the only call to change is Join,
// which puts the counting listener between the backend and the headset.
class PresenceCountingConnection final : public ForwardingConnection {
public:
    PresenceCountingConnection(std::unique_ptr<RoomConnection> inner,
                               std::shared_ptr<std::atomic<int>> handed)
        : ForwardingConnection(std::move(inner)), handed(std::move(handed)) {}
    void Join(const std::string& roomName,
              std::shared_ptr<RoomConnectionListener> listener) override {
        ForwardingConnection::Join(
            roomName, std::make_shared<PresenceCountingListener>(std::move(listener), handed));
    }

private:
    std::shared_ptr<std::atomic<int>> handed;
};

// A headset's connection that a test cuts, as a lost node does, and keeps from joining again
// until it mends it.
class Cut {
public:
    // The headset hears that its room is lost; its rejoins fail until Mend.
    void Sever() {
        // The listener is taken out under the lock but told after it is released. Closed runs code
        // of the headset's, and a join started from there would come back to Admit and wait on the
        // same mutex.
        std::shared_ptr<RoomConnectionListener> heard;
        {
            std::lock_guard lock(mutex);
            cut = true;
            // Leaves null behind, so a second Sever with no join in between tells nobody.
            heard = std::exchange(listener, nullptr);
        }
        if (heard) heard->Closed("cut by the test");
    }
    void Mend() {
        std::lock_guard lock(mutex);
        // Only lifts the ban. Nothing rejoins here; the headset's next try is the one that Admit
        // lets through.
        cut = false;
    }
    // The listener of a join that may go ahead, none while cut.
    std::shared_ptr<RoomConnectionListener> Admit(std::shared_ptr<RoomConnectionListener> joining) {
        std::lock_guard lock(mutex);
        if (cut) return nullptr;
        // Remembered so that Sever can later report the loss to the listener of the latest
        // admitted join.
        listener = joining;
        return joining;
    }

private:
    std::mutex mutex;
    bool cut = false;
    std::shared_ptr<RoomConnectionListener> listener;
};

class CuttableConnection final : public ForwardingConnection {
public:
    CuttableConnection(std::unique_ptr<RoomConnection> inner, std::shared_ptr<Cut> cut)
        : ForwardingConnection(std::move(inner)), cut(std::move(cut)) {}
    void Join(const std::string& roomName,
              std::shared_ptr<RoomConnectionListener> listener) override {
        // Admit receives a copy of the pointer, so the listener is still usable on both paths.
        // JoinRetry::Later tells the headset that trying again makes sense; its retries are what
        // bring it back after Mend.
        if (!cut->Admit(listener)) return listener->JoinFailed("cut by the test", JoinRetry::Later);
        ForwardingConnection::Join(roomName, std::move(listener));
    }

private:
    std::shared_ptr<Cut> cut;
};

// A bare connection for sending hand-made bytes into a room.
class RawListener final : public RoomConnectionListener {
public:
    // These are set by connection callbacks and polled by the test's thread, hence atomics in
    // place of a lock.
    std::atomic<bool> joined{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> retryable{false};
    std::atomic<int> clientID{-1};
    std::atomic<int> writesFinished{0};
    std::atomic<int> beats{0};
    void Joined(int id, std::vector<StoredEntry>) override {
        // The id is stored before the flag, so whoever sees joined as true also reads the real id
        // and not -1.
        clientID = id;
        joined = true;
    }
    void JoinFailed(std::string, JoinRetry retry) override {
        // Stored before failed for the same reason: RawClient looks at retryable as soon as it
        // sees the failure.
        retryable = retry == JoinRetry::Later;
        failed = true;
    }
    void StoredChanged(StoredEntry) override {}
    // Counts finished writes whether the room took them or not.
    void WriteFinished(std::string, bool, std::uint64_t) override { ++writesFinished; }
    void Received(RoomChannel channel, int, std::vector<std::uint8_t> message) override {
        if (channel != RoomChannel::Presence) return;
        // Presence that cannot be decoded gives nothing and is not counted, nor are hellos and
        // leaves: beats holds heartbeats alone.
        auto presence = DecodePresence(message);
        if (presence && presence->kind == PresenceKind::Beat) ++beats;
    }
    void Closed(std::string) override {}
};

// A hand-driven client of the room: it joins like a headset, then sends whatever a test makes.
struct RawClient {
    // A busy server may turn a connection away for a moment (a headset's room client tries
    // again then); a few tries, each waited for, before the test looks at the join.
    RawClient(RoomBackend& backend, RoomSettings settings) {
        // The settings are the caller's copy, so several raw clients can be made from one set and
        // still each join with a credential of their own.
        settings.credential = backend.NewCredential("acme.test");
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (connection) connection->Close();
            // A new listener for each try: a late callback from the connection just closed then
            // sets flags nobody reads any more, and the new try starts with all of them false.
            listener = std::make_shared<RawListener>();
            connection = backend.Factory()(settings);
            connection->Join("acme.test", listener);
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // Blocks the calling thread for up to ten seconds, looking every two milliseconds. No
            // headset is stepped meanwhile.
            while (!listener->joined && !listener->failed &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // Only a failure marked as retryable goes round again. A join, a final refusal and a
            // passed deadline all return here without a sign, so a test has to check
            // listener->joined itself.
            if (!listener->failed || !listener->retryable) return;
        }
    }
    // The loop above runs at least once, so there is a connection to close even when no join
    // succeeded.
    ~RawClient() { connection->Close(); }
    // The id is whatever the caller claims and need not be this client's own, which is how the
    // tests make presence for somebody else.
    void Presence(PresenceKind kind, int clientID) {
        connection->Publish(RoomChannel::Presence, EncodePresence({kind, clientID}));
    }
    // An unreliable update of the first model of view `viewID`, as its owner sends it.
    void Update(const std::string& viewID, const std::vector<UpdateEntry>& entries) {
        // Entries are written in the order given. For view "early" the model key becomes
        // "v.early.0". The client must have joined before, since its id goes into the message and
        // is -1 until then.
        UpdateWriter writer;
        for (const UpdateEntry& entry : entries) writer.Write(entry.id, entry.value);
        connection->Publish(
            RoomChannel::Unreliable,
            EncodeUnreliable({listener->clientID, "v." + viewID + ".0", writer.Take()}));
    }

    std::shared_ptr<RawListener> listener = std::make_shared<RawListener>();
    std::unique_ptr<RoomConnection> connection;
};

Headset& AddCounting(Room& room, std::shared_ptr<std::atomic<int>> sent) {
    // Wraps the backend's own factory, held by value, so the headset talks to the real backend and
    // the count sees the calls on their way there.
    auto factory = [inner = room.backend.Factory(), sent](const RoomSettings& settings) {
        return std::unique_ptr<RoomConnection>(
            std::make_unique<CountingConnection>(inner(settings), sent));
    };
    return room.AddWithFactory(room.backend.Settings(), factory);
}

TEST_P(RoomContractTest, JoiningGivesConnectedAndAClientIdDistinctPerClient) {
    auto backend = GetParam().make();
    Room room(*backend);
    Headset& a = room.Add();
    Headset& b = room.Add();
    // No frame has run since the headset was added, so the join cannot have taken effect yet, and
    // the id still has its "none" value of -1.
    EXPECT_FALSE(a.client->Connected());
    EXPECT_EQ(a.client->ClientID(), -1);
    ASSERT_TRUE(room.Until([&] { return room.AllConnected(); }));
    EXPECT_GE(a.client->ClientID(), 0);
    EXPECT_GE(b.client->ClientID(), 0);
    EXPECT_NE(a.client->ClientID(), b.client->ClientID());
    EXPECT_EQ(a.joinedCount, 1);
    EXPECT_EQ(a.leftCount, 0);
    // Being connected does not mean having heard of the other headset, so the avatars are waited
    // for separately.
    ASSERT_TRUE(UntilEachSeesTwo(room, a, b));
    EXPECT_EQ(a.avatars->LocalAvatar(), a.avatars->AvatarOf(a.client->ClientID()));
    EXPECT_NE(a.avatars->AvatarOf(b.client->ClientID()), nullptr);
}

TEST_P(RoomContractTest, LeavingGivesLeftAndKeepsTheClientId) {
    auto backend = GetParam().make();
    Room room(*backend);
    Headset& a = room.Add();
    Headset& b = room.Add();
    ASSERT_TRUE(UntilEachSeesTwo(room, a, b));
    int id = b.client->ClientID();
    // Kept only to compare addresses after the room is left. The model may be gone by then, so it
    // must not be dereferenced.
    ProbeModel* bound = b.SharedModel();
    ASSERT_NE(bound, nullptr);

    b.client->Disconnect();
    // Checked with no step in between: Disconnect reports the leave before it returns.
    EXPECT_EQ(b.leftCount, 1);
    EXPECT_FALSE(b.client->Connected());
    EXPECT_EQ(b.client->ClientID(), id);
    ASSERT_FALSE(b.probe->bindings.empty());
    // The last binding recorded must be the change from the model to null, so a component hears
    // that its model is going and does not keep a stale pointer.
    EXPECT_EQ(b.probe->bindings.back().previous, bound) << "unbound when the room is left";
    EXPECT_EQ(b.probe->bindings.back().current, nullptr);
    ASSERT_TRUE(room.Until([&] { return a.avatars->AvatarCount() == 1; }));
    EXPECT_EQ(a.avatars->AvatarOf(id), nullptr);
    // Runs the room on before looking, so an avatar that was wrongly kept or made again after the
    // leave would show.
    room.Settle(5);
    EXPECT_EQ(b.avatars->AvatarCount(), 0u);
}

TEST_P(RoomContractTest, AStoppedServerGivesLeft) {
    auto backend = GetParam().make();
    Room room(*backend);
    Headset& a = room.Add();
    ASSERT_TRUE(room.Until([&] { return a.client->Connected(); }));
    int id = a.client->ClientID();
    backend->StopServer();
    // Nobody calls Disconnect here; the headset has to notice the loss by itself while it is
    // pumped. The id it held stays readable afterwards.
    ASSERT_TRUE(room.Until([&] { return a.leftCount == 1; }));
    EXPECT_FALSE(a.client->Connected());
    EXPECT_EQ(a.client->ClientID(), id);
    room.Settle(5);
    EXPECT_EQ(a.avatars->AvatarCount(), 0u);
}

TEST_P(RoomContractTest, AJoinWithoutAServerGivesLeft) {
    auto backend = GetParam().make();
    // Stopped before the headset exists, so no join can slip through. The id therefore stays -1,
    // unlike in the test above, where one had been given out.
    backend->StopServer();
    Room room(*backend);
    Headset& a = room.Add();
    ASSERT_TRUE(room.Until([&] { return a.leftCount == 1; }));
    EXPECT_FALSE(a.client->Connected());
    EXPECT_EQ(a.client->ClientID(), -1);
    EXPECT_EQ(a.joinedCount, 0);
}

// A server that is away when the headset first joins is tried again, as a lost room is.
TEST_P(RoomContractTest, AFailedFirstJoinIsTriedAgainUntilTheServerIsBack) {
    auto backend = GetParam().make();
    RoomSettings settings = backend->Settings();
    // A short first wait before the retry, so the test does not sit through the usual delay.
    settings.rejoinFirstSeconds = 0.05;
    backend->StopServer();
    LogCapture capture;
    Headset a(settings, backend->Factory());
    a.client->Connect("acme.test");
    // This headset is not part of a Room, so the test connects it and steps it itself.
    auto step = [&] { a.Step(); };
    ASSERT_TRUE(PumpUntil(step, [&] { return a.leftCount == 1; }));
    EXPECT_TRUE(a.client->Rejoining());
    backend->StartServer();
    ASSERT_TRUE(PumpUntil(step, [&] { return a.client->Connected(); }));
    EXPECT_EQ(a.joinedCount, 1);
    // Still one: the first failure reported the leave, and however many retries failed before the
    // server came back, none reported it again.
    EXPECT_EQ(a.leftCount, 1);
    EXPECT_TRUE(capture.Contains("Realtime: could not join the room: ")) << capture.Text();
    EXPECT_TRUE(capture.Contains("; trying again")) << capture.Text();
    EXPECT_TRUE(capture.Contains("Realtime: joined the room as client")) << capture.Text();
}

TEST_P(RoomContractTest, AKilledHeadsetIsRemovedByTheOthers) {
    auto backend = GetParam().make();
    Room room(*backend);
    Headset& a = room.Add();
    ASSERT_TRUE(room.Until([&] { return a.client->Connected(); }));
    std::unique_ptr<RoomPeer> peer = backend->StartPeer("acme.test");
    room.peers.push_back(peer.get());
    ASSERT_TRUE(room.Until([&] { return a.avatars->AvatarCount() == 2; }));
    int left = -1;
    // Added only once the peer is in the room, so the id it catches comes from the removal that
    // follows. The -1 it starts from is no client's id and shows whether the event fired at all.
    a.client->clientLeft.AddListener([&](RoomClient&, int id) { left = id; });
    peer->Kill();
    ASSERT_TRUE(room.Until([&] { return a.avatars->AvatarCount() == 1; }));
    EXPECT_NE(left, -1);
    EXPECT_NE(left, a.client->ClientID());
    EXPECT_TRUE(a.client->Connected());
}

TEST_P(RoomContractTest, HeadsetsSeeOnlyTheirOwnRoom) {
    auto backend = GetParam().make();
    Room room(*backend);
    Headset& a = room.Add("acme.test");
    Headset& b = room.Add("acme.test");
    Headset& c = room.Add("other.test");
    ASSERT_TRUE(room.Until([&] {
        return room.AllConnected() && a.avatars->AvatarCount() == 2 &&
               b.avatars->AvatarCount() == 2;
    })) << a.client->Connected()
        << b.client->Connected() << c.client->Connected() << " " << a.avatars->AvatarCount()
        << b.avatars->AvatarCount() << c.avatars->AvatarCount();
    ASSERT_NE(a.SharedModel(), nullptr);
    a.SharedModel()->number.Set(5);
    // Shows that the write really travelled. Without it, the unchanged value in the other room
    // would prove nothing.
    ASSERT_TRUE(room.Until([&] { return b.SharedModel()->number.Get() == 5; }));
    // That something does not arrive can only be shown by waiting, so the room runs on before the
    // other headset is looked at.
    room.Settle();
    EXPECT_EQ(c.avatars->AvatarCount(), 1u) << "only its own avatar";
    EXPECT_EQ(c.SharedModel()->number.Get(), 0);
    EXPECT_EQ(a.avatars->AvatarCount(), 2u);
    EXPECT_EQ(b.avatars->AvatarCount(), 2u);
}

TEST_P(RoomContractTest, ALateJoinerGetsTheCurrentReliableState) {
    auto backend = GetParam().make();
    Room room(*backend);
    Headset& a = room.Add();
    ASSERT_TRUE(room.Until([&] { return a.avatars->AvatarCount() == 1 && a.SharedModel(); }));
    EXPECT_TRUE(a.probe->bindings.back().fresh) << "nobody had made the room's model yet";
    ProbeComponent* ownAvatar = a.AvatarProbe(a.client->ClientID());
    ASSERT_NE(ownAvatar, nullptr);
    ASSERT_TRUE(room.Until([&] { return ownAvatar->Model(); }));
    EXPECT_TRUE(ownAvatar->bindings.back().fresh);
    EXPECT_TRUE(ownAvatar->IsOwnedLocallyInHierarchy());
    a.SharedModel()->number.Set(7);
    a.SharedModel()->name.Set("Ada");
    ownAvatar->Model()->name.Set("Avatar of A");
    // An unconfirmed value may not be in the room yet, and a headset joining now could miss it.
    // Waiting for both confirmations makes sure that the newcomer's first state holds them.
    ASSERT_TRUE(room.Until([&] {
        return !a.SharedModel()->number.PendingConfirmation() &&
               !ownAvatar->Model()->name.PendingConfirmation();
    }));

    Headset& b = room.Add();
    int aID = a.client->ClientID();
    ASSERT_TRUE(room.Until([&] { return b.AvatarProbe(aID) && b.AvatarProbe(aID)->Model(); }));
    // The binding record keeps the values seen at the moment of binding, so it tells whether the
    // state was there then or came just after. The reference points into a list that grows with
    // new bindings, so no frame may run while it is in use.
    const ProbeComponent::Binding& shared = b.probe->bindings.back();
    EXPECT_EQ(shared.number, 7) << "the state is there when the model is bound";
    EXPECT_EQ(shared.name, "Ada");
    EXPECT_FALSE(shared.fresh);
    const ProbeComponent::Binding& avatar = b.AvatarProbe(aID)->bindings.back();
    EXPECT_EQ(avatar.name, "Avatar of A");
    EXPECT_FALSE(avatar.fresh);
    EXPECT_FALSE(b.AvatarProbe(aID)->IsOwnedLocallyInHierarchy());
    EXPECT_EQ(b.AvatarProbe(aID)->OwnerIDInHierarchy(), aID);
    // A binding already shows the stored values. Firing events for them as well would make a
    // newcomer treat old state as fresh changes.
    EXPECT_TRUE(b.probe->events.empty()) << "stored state is taken without change events";
}

// A rejoin binds the models of the views that stayed to what they held when the room was lost,
// so whatever differs in the room then fires their events, and nothing else does: a value
// written while the headset was away, and an unconfirmed write of its own that the room never
// took, which reverts.
TEST_P(RoomContractTest, WhatTheRoomChangedWhileAHeadsetWasAwayFiresAtItsRejoin) {
    auto backend = GetParam().make();
    Room room(*backend);
    auto cut = std::make_shared<Cut>();
    RoomSettings settings = backend->Settings();
    settings.rejoinFirstSeconds = 0.05;
    // The Cut is shared with each connection this factory makes, so a rejoin, which may come with
    // a new connection, is still held back until Mend.
    auto factory = [inner = backend->Factory(), cut](const RoomSettings& settings) {
        return std::unique_ptr<RoomConnection>(
            std::make_unique<CuttableConnection>(inner(settings), cut));
    };
    Headset& away = room.AddWithFactory(settings, factory);
    Headset& writer = room.Add();
    ASSERT_TRUE(room.Until(
        [&] { return room.AllConnected() && away.SharedModel() && writer.SharedModel(); }));
    away.SharedModel()->number.Set(1);
    away.SharedModel()->name.Set("Ada");
    // Both sides must agree before the cut: the writer has the name, and the headset's own write
    // is confirmed. Otherwise a late confirmation or event would blur the counts taken below.
    ASSERT_TRUE(room.Until([&] {
        return writer.SharedModel()->name.Get() == "Ada" &&
               !away.SharedModel()->name.PendingConfirmation();
    }));
    // Taken once number=1 and name=Ada have arrived, so that what is counted at the end comes
    // after the cut.
    const std::size_t writerEvents = writer.probe->events.size();

    // Set as the room is lost, before any flush: the room never takes it.
    away.SharedModel()->name.Set("Lost");
    cut->Sever();
    ASSERT_TRUE(room.Until([&] { return away.leftCount == 1 && away.client->Rejoining(); }));
    writer.SharedModel()->number.Set(2);
    // The new number must be in the room before the headset is let back, or it might rejoin to the
    // old state and get the change as an ordinary update.
    ASSERT_TRUE(room.Until([&] { return !writer.SharedModel()->number.PendingConfirmation(); }));

    const std::size_t awayEvents = away.probe->events.size();
    cut->Mend();
    ASSERT_TRUE(room.Until([&] { return away.joinedCount == 2; }));
    ASSERT_NE(away.SharedModel(), nullptr);
    EXPECT_EQ(away.probe->bindings.back().number, 1) << "bound to what it held";
    // It held number 1 and name "Lost"; the room has 2 and "Ada". Both differ, so both fire,
    // number first. The first line already shows "Ada", because both values are read before either
    // event goes out.
    EXPECT_THAT(
        std::vector<std::string>(away.probe->events.begin() + awayEvents, away.probe->events.end()),
        ElementsAre("number=2 name=Ada", "name=Ada"));
    EXPECT_EQ(away.SharedModel()->number.Get(), 2);
    EXPECT_EQ(away.SharedModel()->name.Get(), "Ada");
    EXPECT_FALSE(away.SharedModel()->name.PendingConfirmation());
    room.Settle(5);
    EXPECT_EQ(writer.SharedModel()->name.Get(), "Ada") << "what was set as the room went stays out";
    // The one event more is number=2, which it set itself. A "Lost" sent after the rejoin would
    // have added events here.
    EXPECT_EQ(writer.probe->events.size(), writerEvents + 1) << "only its own write fired";
}

TEST_P(RoomContractTest, AnEqualWriteSendsNothingAndFiresNothing) {
    auto backend = GetParam().make();
    Room room(*backend);
    auto sent = std::make_shared<std::atomic<int>>(0);
    Headset& a = AddCounting(room, sent);
    Headset& b = room.Add();
    ASSERT_TRUE(
        room.Until([&] { return room.AllConnected() && a.SharedModel() && b.SharedModel(); }));
    a.SharedModel()->name.Set("Ada");
    // No step has run since Set, so the event comes from the call itself and not from an answer of
    // the room.
    EXPECT_THAT(a.probe->events, ElementsAre("name=Ada")) << "at once, on the writing headset";
    a.SharedModel()->position.Set({1.0f, 2.0f, 3.0f});
    ASSERT_TRUE(room.Until([&] {
        return b.probe->CountEvents("name=") == 1 &&
               b.SharedModel()->position.Get() == glm::vec3(1, 2, 3) &&
               !a.SharedModel()->name.PendingConfirmation();
    }));
    // A newcomer gets the owned models once more when first heard of: count only what follows.
    ASSERT_TRUE(room.Until([&] { return a.client->Clients().size() == 2; }));
    // Lets that repeated sending finish before the baseline is read. Otherwise it would be counted
    // against the equal writes.
    room.Settle();
    int sentBefore = *sent;

    a.SharedModel()->name.Set("Ada");
    // 3.000001f is a different float from 3.0f, about four representable steps above it, so an
    // exact comparison would send it. The write counts as equal only because the comparison allows
    // a small tolerance.
    a.SharedModel()->position.Set({1.0f, 2.0f, 3.000001f});
    room.Settle();
    EXPECT_EQ(*sent, sentBefore) << "nothing sent";
    // Position changes leave no line in the probe's events, so the single entry is still the first
    // name=Ada.
    EXPECT_EQ(a.probe->events.size(), 1u) << "nothing fired";
    EXPECT_EQ(b.probe->CountEvents("name="), 1u);

    // A real change must still get through. This rules out that the silence above came from a
    // connection that had stopped sending.
    a.SharedModel()->name.Set("Grace");
    ASSERT_TRUE(room.Until([&] { return b.probe->CountEvents("name=") == 2; }));
    EXPECT_EQ(b.probe->events.back(), "name=Grace");
}

TEST_P(RoomContractTest, AnUpdateOfBothPropertiesFiresInDeclaredOrderAfterBothAreRead) {
    auto backend = GetParam().make();
    Room room(*backend);
    Headset& a = room.Add();
    Headset& b = room.Add();
    ASSERT_TRUE(
        room.Until([&] { return room.AllConnected() && a.SharedModel() && b.SharedModel(); }));
    // Written name first; one update carries both.
    a.SharedModel()->name.Set("Grace");
    a.SharedModel()->number.Set(42);
    ASSERT_TRUE(room.Until([&] { return b.probe->events.size() >= 2; }));
    room.Settle(5);
    // The number's event comes first though the name was written first, and its text already has
    // the new name. A handler of one property can thus rely on the others of the same update.
    EXPECT_THAT(b.probe->events, ElementsAre("number=42 name=Grace", "name=Grace"));
}

// Warnings come at most one a second for each kind and sender, the others counted.
TEST_P(RoomContractTest, UnknownIdsChangeNothingAndMalformedUpdatesAreDroppedWithFewWarnings) {
    auto backend = GetParam().make();
    Room room(*backend);
    Headset& b = room.Add();
    ASSERT_TRUE(room.Until([&] { return b.SharedModel() != nullptr; }));
    auto listener = std::make_shared<RawListener>();
    std::unique_ptr<RoomConnection> raw = backend->Factory()(backend->Settings());
    raw->Join("acme.test", listener);
    ASSERT_TRUE(room.Until([&] { return listener->joined.load(); }));
    const std::string key = b.SharedModel()->Key();
    // The envelope around the update is well formed and names the true sender, so whatever is
    // wrong lies in the update bytes alone.
    auto send = [&](std::vector<std::uint8_t> update) {
        raw->Publish(RoomChannel::Unreliable,
                     EncodeUnreliable({listener->clientID, key, std::move(update)}));
    };
    // A valid update sent last on the same channel and from the same sender. Once its stamp event
    // shows, the updates sent before it have been read. Each marker needs a new stamp, since an
    // equal value fires nothing.
    auto marker = [&](std::int64_t stamp) {
        UpdateWriter writer;
        writer.Write(8, stamp);
        send(writer.Take());
    };

    UpdateWriter unknown;
    unknown.Write(1, std::int32_t{5});
    // An unknown id is not an error: its value is read past, so a reader can take updates from a
    // peer that knows more properties. Compare the malformed ones below.
    unknown.Write(99, glm::vec3(1.0f));
    send(unknown.Take());
    marker(1);
    ASSERT_TRUE(room.Until([&] { return b.probe->CountEvents("stamp=1") == 1; }));
    EXPECT_THAT(b.probe->events, ElementsAre("stamp=1")) << "the unknown ids changed nothing";
    EXPECT_EQ(b.SharedModel()->level.Get(), 0.0f);

    // Starts here so that only the lines caused by the malformed messages are counted.
    LogCapture capture;
    UpdateWriter truncated;
    truncated.Write(8, std::int64_t{2});
    std::vector<std::uint8_t> bytes = truncated.Take();
    // Drops the last byte of the 64-bit stamp, so the id and type can be read but the value ends
    // too early.
    bytes.pop_back();
    send(bytes);
    send({8, 0, 0, 0, 77});  // an unknown type tag
    // Here the envelope itself cannot be read. The next two lines do the same to a presence
    // message and to the stored record of the shared model.
    raw->Publish(RoomChannel::Unreliable, {1, 2, 3});
    raw->Publish(RoomChannel::Presence, {1, 9});
    raw->Write(-1, key, {1, 0xff}, 0);
    marker(3);
    // The stored write travels apart from the updates, so its end is waited for along with the
    // marker.
    ASSERT_TRUE(room.Until(
        [&] { return b.probe->CountEvents("stamp=3") == 1 && listener->writesFinished == 1; }));
    room.Settle(5);
    EXPECT_THAT(b.probe->events, ElementsAre("stamp=1", "stamp=3"));
    auto warnings = [&] {
        std::size_t count = 0;
        for (const LogEntry& entry : capture.Entries()) {
            if (entry.level == LogLevel::Warning &&
                entry.message.find("malformed") != std::string::npos) {
                ++count;
            }
        }
        return count;
    };
    // Presence travels on a subject of its own, so its warning may come after the marker.
    ASSERT_TRUE(room.Until([&] { return warnings() >= 4; })) << capture.Text();
    // The count line comes only after the second is over, so the room is pumped until it appears.
    // Five bad messages were sent: the truncated update, the envelope, the presence and the stored
    // record log one line each, the unknown tag is held back and counted, and the count line makes
    // five.
    ASSERT_TRUE(room.Until([&] {
        return capture.Text().find("(1 more like it in the last second)") != std::string::npos;
    })) << capture.Text();
    EXPECT_EQ(warnings(), 5u) << "one for each kind of bad message, and a count line for the "
                                 "second bad update of the same sender:\n"
                              << capture.Text();

    // The room still works for the headset after the garbage in its stored state.
    b.SharedModel()->number.Set(4);
    // Confirmation means that the room took a good record in place of the unreadable one, so one
    // bad write does not lock the model for others.
    ASSERT_TRUE(room.Until([&] { return !b.SharedModel()->number.PendingConfirmation(); }));
    EXPECT_EQ(b.SharedModel()->number.Get(), 4);
    raw->Close();
}

TEST_P(RoomContractTest, ConflictingReliableWritesConvergeAndTheRejectedOneReverts) {
    auto backend = GetParam().make();
    Room room(*backend);
    Headset& a = room.Add();
    Headset& b = room.Add();
    ASSERT_TRUE(
        room.Until([&] { return room.AllConnected() && a.SharedModel() && b.SharedModel(); }));
    // Both are set with no step in between, so neither headset has heard of the other's value when
    // it sends its own.
    a.SharedModel()->number.Set(1);
    b.SharedModel()->number.Set(2);
    // Both go out on the same stored revision; the room takes one of them.
    a.client->Flush();
    b.client->Flush();
    // Equal values alone are not enough: a write still on its way could change one side again, so
    // both must be confirmed too.
    ASSERT_TRUE(room.Until([&] {
        return !a.SharedModel()->number.PendingConfirmation() &&
               !b.SharedModel()->number.PendingConfirmation() &&
               a.SharedModel()->number.Get() == b.SharedModel()->number.Get();
    }));
    int winner = a.SharedModel()->number.Get();
    ASSERT_TRUE(winner == 1 || winner == 2);
    // If 1 wins, b is the loser: it fired number=2 when it set the value and must now end on
    // number=1. The name was never set, hence "<missing>" in the event text.
    Headset& loser = winner == 1 ? b : a;
    EXPECT_EQ(loser.probe->events.back(), "number=" + std::to_string(winner) + " name=<missing>")
        << "the rejected write reverted and fired its event";
}

TEST_P(RoomContractTest, OnlyTheOwnerChangesItsModels) {
    auto backend = GetParam().make();
    Room room(*backend);
    Headset& a = room.Add();
    Headset& b = room.Add();
    ASSERT_TRUE(UntilEachSeesTwo(room, a, b));
    int aID = a.client->ClientID();
    // The same avatar seen from both sides: the owner's object in a's world and its counterpart in
    // b's.
    SceneObject* mine = a.avatars->LocalAvatar();
    SceneObject* copy = b.avatars->AvatarOf(aID);
    ASSERT_TRUE(mine && copy);
    // The model of the copy is bound some frames after the avatar appears. Before that, the later
    // use of its probe's model could meet null.
    ASSERT_TRUE(
        room.Until([&] { return copy->GetComponent<RealtimeTransform>()->Model() != nullptr; }));
    EXPECT_TRUE(mine->GetComponent<RealtimeTransform>()->IsOwnedLocallyInHierarchy());
    EXPECT_FALSE(copy->GetComponent<RealtimeTransform>()->IsOwnedLocallyInHierarchy());

    // The owner just moves its object; the component picks the change up. Comparing floats exactly
    // is fine, since 1, 2 and 3 have exact float forms.
    mine->transform.localPosition = {1.0f, 2.0f, 3.0f};
    ASSERT_TRUE(room.Until([&] { return copy->transform.localPosition == glm::vec3(1, 2, 3); }));

    // A headset cannot write another client's model: its write reverts.
    ProbeModel* copyModel = copy->GetComponent<ProbeComponent>()->Model();
    copyModel->name.Set("intruder");
    // Moves only b's copy of the object. The check at the end looks at a's own object, which must
    // stay where its owner put it.
    copy->transform.localPosition = {9.0f, 9.0f, 9.0f};
    ASSERT_TRUE(room.Until([&] { return !copyModel->name.Get().has_value(); }));
    // Gives either change time to reach the owner before its side is checked.
    room.Settle();
    EXPECT_FALSE(mine->GetComponent<ProbeComponent>()->Model()->name.Get().has_value());
    EXPECT_EQ(mine->transform.localPosition, glm::vec3(1, 2, 3));
}

TEST_P(RoomContractTest, ALateJoinerSeesWhereAnOwnerStandsStill) {
    auto backend = GetParam().make();
    Room room(*backend);
    Headset& a = room.Add();
    ASSERT_TRUE(room.Until([&] { return a.avatars->LocalAvatar() != nullptr; }));
    SceneObject* mine = a.avatars->LocalAvatar();
    mine->transform.localPosition = {1.0f, 2.0f, 3.0f};
    room.Settle();

    // Nothing of a's pose changes after this: what went out before b came is all b could see,
    // unless a sends it again.
    Headset& b = room.Add();
    int aID = a.client->ClientID();
    ASSERT_TRUE(room.Until([&] {
        // Looked up again in each check, because the avatar does not exist until b has heard of a.
        SceneObject* copy = b.avatars->AvatarOf(aID);
        return copy && copy->transform.localPosition == glm::vec3(1, 2, 3);
    }));
}

TEST_P(RoomContractTest, AnUpdateOfAModelNotBoundYetWaitsForItsBindingUnlessItIsTooBig) {
    auto backend = GetParam().make();
    Room room(*backend);
    Headset& b = room.Add();
    ASSERT_TRUE(room.Until([&] { return b.SharedModel() != nullptr; }));
    RawClient raw(*backend, backend->Settings());
    ASSERT_TRUE(room.Until([&] { return raw.listener->joined.load(); }));
    auto send = [&](const std::string& viewID, std::int64_t stamp, std::size_t padding) {
        std::vector<UpdateEntry> entries{{8, stamp}};
        // An id the model does not declare, read past.
        if (padding > 0) entries.push_back({99, RealtimeString(std::string(padding, 'x'))});
        raw.Update(viewID, entries);
    };
    send("early", 5, 0);
    send("bulky", 6, 8000);
    // The bound model's update comes last on the same subject: once it is read, so are the others.
    send("shared", 7, 0);
    ASSERT_TRUE(room.Until([&] { return b.SharedModel()->stamp.Get() == 7; }));

    // Creates in b's world the view that the earlier updates were meant for. For "early" its
    // model's key is "v.early.0", the one RawClient::Update wrote to.
    auto viewOf = [&](const std::string& viewID) {
        SceneObject& object = b.world.CreateObject(viewID);
        object.AddComponent<RealtimeView>().viewID = viewID;
        return &object.AddComponent<ProbeComponent>();
    };
    ProbeComponent* early = viewOf("early");
    ProbeComponent* bulky = viewOf("bulky");
    ASSERT_TRUE(room.Until([&] { return early->Model() && bulky->Model(); }));
    EXPECT_EQ(early->Model()->stamp.Get(), 5);
    // Zero is the untouched default: the bulky update was dropped as a whole, its small stamp
    // included, rather than cut down to fit.
    EXPECT_EQ(bulky->Model()->stamp.Get(), 0) << "too big to keep";
}

TEST_P(RoomContractTest, TheUpdatesOfAModelNotBoundYetAddUpUntilItsBinding) {
    // An owner sends its whole state once (when a peer comes) and then what changes; a peer that
    // binds the model only after both came takes both, the later value where they overlap.
    auto backend = GetParam().make();
    Room room(*backend);
    Headset& b = room.Add();
    ASSERT_TRUE(room.Until([&] { return b.SharedModel() != nullptr; }));
    RawClient raw(*backend, backend->Settings());
    ASSERT_TRUE(room.Until([&] { return raw.listener->joined.load(); }));
    const glm::quat turned = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
    // The first update carries level 0.25, the rotation and stamp 1; the second has stamp 2 and
    // the position. Together they must give all four properties with stamp 2. Keeping only the
    // newest update would lose level and rotation, and keeping only the first would lose the
    // position.
    raw.Update("later", {{9, 0.25f}, {4, turned}, {8, std::int64_t{1}}});
    raw.Update("later", {{8, std::int64_t{2}}, {7, glm::vec3(1, 2, 3)}});
    // Comes last from the same sender, so once the bound model shows 7, both updates for the
    // unbound one have been read and are waiting.
    raw.Update("shared", {{8, std::int64_t{7}}});
    ASSERT_TRUE(room.Until([&] { return b.SharedModel()->stamp.Get() == 7; }));

    SceneObject& object = b.world.CreateObject("later");
    object.AddComponent<RealtimeView>().viewID = "later";
    ProbeComponent* later = &object.AddComponent<ProbeComponent>();
    ASSERT_TRUE(room.Until([&] { return later->Model() != nullptr; }));
    EXPECT_EQ(later->Model()->level.Get(), 0.25f);
    EXPECT_EQ(later->Model()->rotation.Get(), turned);
    EXPECT_EQ(later->Model()->stamp.Get(), 2);
    EXPECT_EQ(later->Model()->position.Get(), glm::vec3(1, 2, 3));
}

TEST_P(RoomContractTest, PresenceClaimingAnotherSenderIsDroppedAndHellosAreAnsweredTogether) {
    auto backend = GetParam().make();
    Room room(*backend);
    RoomSettings settings = backend->Settings();
    // Only answers to hellos beat within the test; every frame may answer.
    settings.heartbeatSeconds = 600.0;
    settings.presenceTimeoutSeconds = 600.0;
    // No pause between answers, so if several hellos in a frame were answered one by one, the
    // extra beats would show.
    settings.helloAnswerSeconds = 0.0;
    auto handed = std::make_shared<std::atomic<int>>(0);
    auto factory = [inner = backend->Factory(), handed](const RoomSettings& roomSettings) {
        return std::unique_ptr<RoomConnection>(
            std::make_unique<PresenceCountingConnection>(inner(roomSettings), handed));
    };
    Headset& a = room.AddWithFactory(settings, factory);
    ASSERT_TRUE(room.Until([&] { return a.client->Connected(); }));
    RawClient raw(*backend, settings);
    ASSERT_TRUE(room.Until([&] { return raw.listener->joined.load(); }));
    int rawID = raw.listener->clientID;

    LogCapture capture;
    constexpr int FLOOD = 300;
    // Presence from the joining phase may already have been counted, so the flood is measured from
    // here.
    int before = handed->load();
    // Ids 5000 to 5299, none of them the sender's own. The next line adds as many hellos that are
    // true, which makes 600 messages.
    for (int id = 5000; id < 5000 + FLOOD; ++id) raw.Presence(PresenceKind::Hello, id);
    for (int hello = 0; hello < FLOOD; ++hello) raw.Presence(PresenceKind::Hello, rawID);
    // The headset's frame waits until its connection has queued the whole flood, so one frame
    // reads every hello.
    ASSERT_TRUE(PumpUntil([] {}, [&] { return handed->load() - before >= 2 * FLOOD; }));
    a.Step();
    EXPECT_EQ(a.avatars->AvatarCount(), 2u) << "none for ids their sender does not hold";
    EXPECT_NE(a.avatars->AvatarOf(rawID), nullptr);
    ASSERT_TRUE(room.Until([&] { return raw.listener->beats.load() >= 1; }))
        << "the newcomer hears of the headset";
    room.Settle();
    // A beat for each of the 300 true hellos would make the answer as large as the flood. Settling
    // first gives any further beat time to arrive.
    EXPECT_EQ(raw.listener->beats.load(), 1) << "one beat answers the hellos of a frame";
    EXPECT_EQ(a.avatars->AvatarCount(), 2u);
    // The second id of the flood is looked for, so a single warning that names the first one,
    // 5000, would still pass.
    EXPECT_EQ(capture.Text().find("5001"), std::string::npos) << "no line per made-up id";
}

TEST_P(RoomContractTest, TheClientsARoomHoldsAreBounded) {
    auto backend = GetParam().make();
    Room room(*backend);
    RoomSettings settings = backend->Settings();
    // The limit includes the headset itself, so two of the four raw clients made below find a
    // place and two do not.
    settings.maximumClients = 3;
    Headset& a = room.AddWith(settings);
    ASSERT_TRUE(room.Until([&] { return a.client->Connected(); }));
    std::vector<std::unique_ptr<RawClient>> others;
    for (int index = 0; index < 4; ++index) {
        others.push_back(std::make_unique<RawClient>(*backend, settings));
    }
    // The constructor of RawClient also returns after a failed join, so each one is checked before
    // its id is used.
    ASSERT_TRUE(room.Until([&] {
        for (const auto& other : others) {
            if (!other->listener->joined) return false;
        }
        return true;
    }));
    for (const auto& other : others)
        other->Presence(PresenceKind::Hello, other->listener->clientID);
    ASSERT_TRUE(room.Until([&] { return a.avatars->AvatarCount() == 3; }));
    room.Settle();
    EXPECT_EQ(a.avatars->AvatarCount(), 3u) << "itself and two others";

    // A place that frees is taken by the next client heard.
    int gone = -1;
    // Picks one of the two raw clients that got in. Which two they are depends on whose hello was
    // read first, so the test asks the headset and does not assume.
    for (int id : a.client->Clients()) {
        if (id != a.client->ClientID()) gone = id;
    }
    // The leave is sent by the client that holds the id, because presence for another sender's id
    // is dropped.
    for (const auto& other : others) {
        if (other->listener->clientID == gone) other->Presence(PresenceKind::Leave, gone);
    }
    // The place must be free before the others beat, or their beats would meet a full room and be
    // ignored.
    ASSERT_TRUE(room.Until([&] { return a.avatars->AvatarOf(gone) == nullptr; }));
    // Three raw clients are left: one already known and two that were turned away. One of the two
    // takes the place, so the count returns to 3 and not 4. A beat is enough for that; no new
    // hello is needed.
    for (const auto& other : others) {
        if (other->listener->clientID != gone) {
            other->Presence(PresenceKind::Beat, other->listener->clientID);
        }
    }
    ASSERT_TRUE(room.Until([&] { return a.avatars->AvatarCount() == 3; }));
}

TEST_P(RoomContractTest, AReliablePropertyArrivingUnreliablyIsReadPast) {
    auto backend = GetParam().make();
    Room room(*backend);
    Headset& b = room.Add();
    ASSERT_TRUE(room.Until([&] { return b.SharedModel() != nullptr; }));
    RawClient raw(*backend, backend->Settings());
    ASSERT_TRUE(room.Until([&] { return raw.listener->joined.load(); }));
    // A reliable property (number) beside an unreliable one (stamp) in one unreliable update.
    UpdateWriter writer;
    // The number stands before the stamp, so the stamp can only be read if the reader steps over
    // the number's value correctly. Dropping the whole update would fail the wait below.
    writer.Write(3, std::int32_t{77});
    writer.Write(8, std::int64_t{5});
    raw.connection->Publish(
        RoomChannel::Unreliable,
        EncodeUnreliable({raw.listener->clientID, b.SharedModel()->Key(), writer.Take()}));
    ASSERT_TRUE(room.Until([&] { return b.SharedModel()->stamp.Get() == 5; }));
    EXPECT_EQ(b.SharedModel()->number.Get(), 0) << "reliable state changes only through the room";
    // A number that was set and then put back would have left an event of its own, so the list is
    // compared in full.
    EXPECT_THAT(b.probe->events, ElementsAre("stamp=5"));
}

}  // namespace
}  // namespace engine::realtime::testing
