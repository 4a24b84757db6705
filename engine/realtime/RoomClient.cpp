#include "engine/realtime/RoomClient.h"

#include "engine/core/ActionQueue.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/realtime/NatsRoomConnection.h"
#include "engine/realtime/RealtimeModel.h"
#include "engine/realtime/RealtimeView.h"
#include "engine/realtime/RoomMessages.h"

#include <algorithm>

namespace engine::realtime {

// Receives the backend's reports on its threads and queues them for the main thread. A new
// inbox per join, so that nothing of an earlier connection reaches a later one.
class RoomClient::Inbox final : public RoomConnectionListener {
public:
    explicit Inbox(RoomClient& client) : client(&client) {}

    ActionQueue queue;

    void Joined(int id, std::vector<StoredEntry> snapshot) override {
        queue.Post([target = client, id, snapshot = std::move(snapshot)]() mutable {
            target->HandleJoined(id, std::move(snapshot));
        });
    }
    void JoinFailed(std::string reason) override {
        queue.Post([target = client, reason] { target->HandleJoinFailed(reason); });
    }
    void StoredChanged(StoredEntry entry) override {
        queue.Post([target = client, entry = std::move(entry)]() mutable {
            target->HandleStoredChanged(std::move(entry));
        });
    }
    void WriteFinished(std::string key, bool accepted, std::uint64_t revision) override {
        queue.Post([target = client, key, accepted, revision] {
            target->HandleWriteFinished(key, accepted, revision);
        });
    }
    void Received(RoomChannel channel, std::vector<std::uint8_t> message) override {
        queue.Post([target = client, channel, message = std::move(message)] {
            target->HandleMessage(channel, message);
        });
    }
    void Closed(std::string reason) override {
        queue.Post([target = client, reason] { target->HandleClosed(reason); });
    }

private:
    // Only dereferenced by actions that the client itself drains.
    RoomClient* client;
};

RoomClient::RoomClient()
    : connectionFactory(
          [](const RoomSettings& roomSettings) { return MakeNatsRoomConnection(roomSettings); }) {}

RoomClient::~RoomClient() {
    if (connection) connection->Close();
}

void RoomClient::SetConnectionFactory(ConnectionFactory factory) {
    connectionFactory = std::move(factory);
}

double RoomClient::Now() const {
    return GetWorld().GetClock().RealSeconds();
}

void RoomClient::Connect(const std::string& name) {
    if (state != State::Idle) return;
    if (connection) {
        connection->Close();
        connection.reset();
    }
    roomName = name;
    state = State::Joining;
    inbox = std::make_shared<Inbox>(*this);
    connection = connectionFactory(settings);
    connection->Join(roomName, inbox);
}

void RoomClient::Disconnect() {
    if (state == State::Idle) return;
    Leave(true);
}

std::vector<int> RoomClient::Clients() const {
    std::vector<int> clients;
    if (state != State::Connected) return clients;
    clients.push_back(clientID);
    for (const auto& [id, heard] : peers) clients.push_back(id);
    std::sort(clients.begin(), clients.end());
    return clients;
}

void RoomClient::Poll() {
    if (inbox) inbox->queue.Drain();
}

void RoomClient::Update() {
    Poll();
    TickPresence();
}

void RoomClient::LateUpdate() {
    Flush();
}

void RoomClient::OnDestroy() {
    if (state == State::Connected) SendPresence(static_cast<int>(PresenceKind::Leave));
    if (connection) connection->Close();
    state = State::Idle;
}

void RoomClient::HandleJoined(int id, std::vector<StoredEntry> snapshot) {
    if (state != State::Joining) return;
    state = State::Connected;
    clientID = id;
    stored.clear();
    for (StoredEntry& entry : snapshot) {
        if (!entry.erased) stored[entry.key] = std::move(entry);
    }
    peers.clear();
    SendPresence(static_cast<int>(PresenceKind::Hello));
    lastBeat = Now();
    log::Info("Realtime: joined the room as client " + std::to_string(clientID));
    std::vector<Handle<RealtimeView>> registered = views;
    for (const Handle<RealtimeView>& view : registered) {
        if (view) BindView(*view);
    }
    joined.Invoke(*this);
}

void RoomClient::HandleJoinFailed(const std::string& reason) {
    if (state != State::Joining) return;
    log::Warning("Realtime: could not join the room: " + reason);
    state = State::Idle;
    if (connection) {
        connection->Close();
        connection.reset();
    }
    left.Invoke(*this);
}

void RoomClient::HandleClosed(const std::string& reason) {
    if (state == State::Idle) return;
    log::Warning("Realtime: the room connection ended: " + reason);
    Leave(false);
}

void RoomClient::Leave(bool announce) {
    if (announce && state == State::Connected) {
        SendPresence(static_cast<int>(PresenceKind::Leave));
    }
    if (connection) {
        connection->Close();
        connection.reset();
    }
    state = State::Idle;
    peers.clear();
    std::vector<Handle<RealtimeView>> registered = views;
    for (const Handle<RealtimeView>& view : registered) {
        if (view) UnbindView(*view);
    }
    slots.clear();
    left.Invoke(*this);
}

void RoomClient::Register(RealtimeView& view) {
    Handle<RealtimeView> handle(&view);
    if (std::find(views.begin(), views.end(), handle) == views.end()) views.push_back(handle);
    view.client = this;
    if (state == State::Connected) BindView(view);
}

void RoomClient::Unregister(RealtimeView& view) {
    UnbindView(view);
    Handle<RealtimeView> handle(&view);
    std::erase_if(views, [&](const Handle<RealtimeView>& registered) {
        return !registered || registered == handle;
    });
}

void RoomClient::BindView(RealtimeView& view) {
    view.Bind(clientID, [this](RealtimeModel& model, const std::string& key) {
        ModelSlot& slot = slots[key];
        slot = ModelSlot{};
        slot.model = &model;
        auto found = stored.find(key);
        int owner = model.OwnerIDInHierarchy();
        bool fresh = found == stored.end() && (owner == -1 || owner == clientID);
        model.AttachToRoom(key, clientID, fresh);
        if (found == stored.end()) return;
        slot.revision = found->second.revision;
        auto record = DecodeStoredRecord(found->second.value);
        DecodedUpdate update = record ? DecodeUpdate(record->update) : DecodedUpdate{};
        if (!record || !update.Ok()) {
            log::Warning("Realtime: dropped the malformed stored state of " + key);
            return;
        }
        if (WriterMayChange(model, record->writerID)) model.RestoreState(update.entries);
    });
}

void RoomClient::UnbindView(RealtimeView& view) {
    for (auto slot = slots.begin(); slot != slots.end();) {
        RealtimeModel* model = slot->second.model.Get();
        if (!model || model->Parent() == &view.RootModel()) {
            slot = slots.erase(slot);
        } else {
            ++slot;
        }
    }
    view.Unbind();
}

bool RoomClient::WriterMayChange(const RealtimeModel& model, int writerID) const {
    int owner = model.OwnerIDInHierarchy();
    return owner == -1 || owner == writerID;
}

void RoomClient::HandleStoredChanged(StoredEntry entry) {
    if (state != State::Connected) return;
    auto slot = slots.find(entry.key);
    if (entry.erased) {
        stored.erase(entry.key);
        if (slot != slots.end()) slot->second.revision = 0;
        return;
    }
    stored[entry.key] = entry;
    if (slot == slots.end()) return;
    RealtimeModel* model = slot->second.model.Get();
    // Our own writes come back with a revision we already hold.
    if (!model || entry.revision <= slot->second.revision) return;
    slot->second.revision = entry.revision;
    auto record = DecodeStoredRecord(entry.value);
    DecodedUpdate update;
    if (record) update = DecodeUpdate(record->update);
    if (!record || !update.Ok()) {
        log::Warning("Realtime: dropped a malformed update of " + entry.key + ": " +
                     (record ? update.error : std::string("bad envelope")));
        return;
    }
    if (!WriterMayChange(*model, record->writerID)) {
        log::Warning("Realtime: ignored an update of " + entry.key +
                     " by a client that does not own it");
        return;
    }
    model->ReadUpdate(update.entries);
}

void RoomClient::HandleWriteFinished(const std::string& key, bool accepted,
                                     std::uint64_t revision) {
    auto slot = slots.find(key);
    if (slot == slots.end()) return;
    std::optional<std::vector<UpdateEntry>> sent = std::move(slot->second.inFlight);
    slot->second.inFlight.reset();
    RealtimeModel* model = slot->second.model.Get();
    if (!model || !sent) return;
    if (accepted) {
        slot->second.revision = std::max(slot->second.revision, revision);
        model->ConfirmWrite(*sent);
    } else {
        model->RevertUnconfirmed();
    }
}

void RoomClient::HandleMessage(RoomChannel channel, const std::vector<std::uint8_t>& message) {
    if (state != State::Connected) return;
    if (channel == RoomChannel::Presence) {
        HandlePresence(message);
    } else {
        HandleUnreliable(message);
    }
}

void RoomClient::HandlePresence(const std::vector<std::uint8_t>& message) {
    auto presence = DecodePresence(message);
    if (!presence) {
        log::Warning("Realtime: dropped a malformed presence message");
        return;
    }
    if (presence->clientID == clientID) return;
    int peer = presence->clientID;
    if (presence->kind == PresenceKind::Leave) {
        if (peers.erase(peer) > 0) clientLeft.Invoke(*this, peer);
        return;
    }
    bool isNew = peers.find(peer) == peers.end();
    peers[peer] = Now();
    // A newcomer learns of us at once instead of at our next beat.
    if (presence->kind == PresenceKind::Hello) SendPresence(static_cast<int>(PresenceKind::Beat));
    if (isNew) clientJoined.Invoke(*this, peer);
}

void RoomClient::HandleUnreliable(const std::vector<std::uint8_t>& message) {
    auto unreliable = DecodeUnreliable(message);
    if (!unreliable) {
        log::Warning("Realtime: dropped a malformed unreliable message");
        return;
    }
    if (unreliable->senderID == clientID) return;
    auto slot = slots.find(unreliable->modelKey);
    if (slot == slots.end()) return;
    RealtimeModel* model = slot->second.model.Get();
    if (!model) return;
    DecodedUpdate update = DecodeUpdate(unreliable->update);
    if (!update.Ok()) {
        log::Warning("Realtime: dropped a malformed update of " + unreliable->modelKey + ": " +
                     update.error);
        return;
    }
    if (!WriterMayChange(*model, unreliable->senderID)) return;
    model->ReadUpdate(update.entries);
}

void RoomClient::SendPresence(int kind) {
    if (!connection) return;
    connection->Publish(RoomChannel::Presence,
                        EncodePresence({static_cast<PresenceKind>(kind), clientID}));
}

void RoomClient::TickPresence() {
    if (state != State::Connected) return;
    double now = Now();
    if (now - lastBeat >= settings.heartbeatSeconds) {
        lastBeat = now;
        SendPresence(static_cast<int>(PresenceKind::Beat));
    }
    std::vector<int> silent;
    for (const auto& [peer, heard] : peers) {
        if (now - heard > settings.presenceTimeoutSeconds) silent.push_back(peer);
    }
    for (int peer : silent) {
        peers.erase(peer);
        clientLeft.Invoke(*this, peer);
    }
}

void RoomClient::Flush() {
    if (state != State::Connected || !connection) return;
    // Handlers run by a revert may bind or unbind views, so the slots are looked up one by one.
    std::vector<std::string> keys;
    for (const auto& [key, slot] : slots) keys.push_back(key);
    for (const std::string& key : keys) {
        auto found = slots.find(key);
        if (found == slots.end() || !connection) continue;
        ModelSlot& slot = found->second;
        RealtimeModel* model = slot.model.Get();
        if (!model) continue;
        bool mayWrite = WriterMayChange(*model, clientID);
        if (model->HasChanges(Delivery::Unreliable)) {
            std::vector<std::uint8_t> update =
                model->WriteUpdate(Delivery::Unreliable, WriteScope::Changed);
            if (mayWrite) {
                connection->Publish(RoomChannel::Unreliable,
                                    EncodeUnreliable({clientID, key, std::move(update)}));
            }
        }
        if (model->HasChanges(Delivery::Reliable) && !slot.inFlight) {
            // The room keeps the whole reliable state of a model under its key.
            std::vector<std::uint8_t> update =
                model->WriteUpdate(Delivery::Reliable, WriteScope::All);
            if (!mayWrite) {
                // Another client's model: the room would not accept the write.
                model->RevertUnconfirmed();
                continue;
            }
            slot.inFlight = DecodeUpdate(update).entries;
            connection->Write(key, EncodeStoredRecord({clientID, std::move(update)}),
                              slot.revision);
        }
    }
}

}  // namespace engine::realtime
