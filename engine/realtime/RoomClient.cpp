#include "engine/realtime/RoomClient.h"

#include "engine/core/ActionQueue.h"
#include "engine/core/Clock.h"
#include "engine/core/GrowingPause.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/realtime/NatsRoomConnection.h"
#include "engine/realtime/RealtimeModel.h"
#include "engine/realtime/RealtimeView.h"
#include "engine/realtime/RoomMessages.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace engine::realtime {
namespace {

// Early updates kept for models not bound yet: a few per peer of a full room, each the size of a
// pose or so, so that a peer sending made-up keys cannot make the headset hoard its bytes.
constexpr std::size_t MAXIMUM_UNBOUND = 1024;
// With the count above, the limits cap parked update data at 1024 * 4096 bytes, which is 4 MiB.
constexpr std::size_t MAXIMUM_UNBOUND_KEY = 256;
constexpr std::size_t MAXIMUM_UNBOUND_UPDATE = 4096;

// The values of a model's reliable properties, in declared order.
std::vector<UpdateEntry> ReliableState(const RealtimeModel& model) {
    std::vector<UpdateEntry> state;
    for (const PropertyBase* property : model.Properties()) {
        if (property->GetDelivery() == Delivery::Reliable) {
            state.push_back({property->Id(), property->Value()});
        }
    }
    return state;
}

}  // namespace

// Receives the backend's reports on its threads and queues them for the main thread. A new
// inbox per join, so that nothing of an earlier connection reaches a later one.
class RoomClient::Inbox final : public RoomConnectionListener {
public:
    explicit Inbox(RoomClient& client) : client(&client) {}

    // Filled by the backend's calls and emptied by Poll, so the handlers run on the thread that
    // polls.
    ActionQueue queue;

    void Joined(int id, std::vector<StoredEntry> snapshot) override {
        queue.Post([target = client, id, snapshot = std::move(snapshot)]() mutable {
            target->HandleJoined(id, std::move(snapshot));
        });
    }
    void JoinFailed(std::string reason, JoinRetry retry) override {
        queue.Post([target = client, reason, retry] { target->HandleJoinFailed(reason, retry); });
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
    void Received(RoomChannel channel, int sender, std::vector<std::uint8_t> message) override {
        queue.Post([target = client, channel, sender, message = std::move(message)] {
            target->HandleMessage(channel, sender, message);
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

// Covers a client whose OnDestroy did not close the connection. It raises no events.
RoomClient::~RoomClient() {
    if (connection) connection->Close();
}

void RoomClient::SetConnectionFactory(ConnectionFactory factory) {
    connectionFactory = std::move(factory);
}

// The times in `peers`, `lastBeat` and `rejoinAt` all come from this one clock, so they can be
// compared with each other.
double RoomClient::Now() const {
    return GetWorld().GetClock().RealSeconds();
}

void RoomClient::Connect(const std::string& name) {
    if (state != State::Idle) return;
    heldAtLoss.clear();
    roomName = name;
    state = State::Joining;
    StartJoin();
}

void RoomClient::StartJoin() {
    CloseConnection();
    inbox = std::make_shared<Inbox>(*this);
    connection = connectionFactory(settings);
    connection->Join(roomName, inbox);
}

// Reports queued before the close stay in the inbox and may still be drained. The state checks in
// the handlers turn them away, and a late write answer finds no slot once Leave has cleared them.
void RoomClient::CloseConnection() {
    if (!connection) return;
    connection->Close();
    connection.reset();
}

void RoomClient::Disconnect() {
    if (state == State::Idle) return;
    if (Rejoining()) {
        // `left` was raised when the room was lost.
        CloseConnection();
        heldAtLoss.clear();
        state = State::Idle;
        return;
    }
    Leave(true);
}

void RoomClient::DescribeState(nlohmann::json& state) const {
    state["connected"] = Connected();
    state["clientID"] = clientID;
    state["clients"] = Clients().size();
}

// `peers` never holds this client's own id, so it is added here without a duplicate. With id 4 and
// peers 2 and 7 the list goes from 4, 2, 7 to 2, 4, 7.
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
    TickRejoin();
    warnings.Tick(Now());
}

void RoomClient::LateUpdate() {
    Flush();
}

void RoomClient::OnDestroy() {
    // Whatever destroys the client, those waiting on the room hear that it is gone.
    if (state == State::Connected || state == State::Joining) {
        Leave(true);
    } else {
        CloseConnection();
    }
    state = State::Idle;
}

void RoomClient::HandleJoined(int id, std::vector<StoredEntry> snapshot) {
    if (state != State::Joining && state != State::Rejoining) return;
    bool rejoined = everJoined;
    everJoined = true;
    state = State::Connected;
    clientID = id;
    stored.clear();
    unbound.clear();
    for (StoredEntry& entry : snapshot) {
        if (!entry.erased) stored[{entry.owner, entry.key}] = std::move(entry);
    }
    peers.clear();
    warnedAtBound = false;
    warnings.Clear();
    helloToAnswer = false;
    rejoinPause = 0.0;
    SendPresence(static_cast<int>(PresenceKind::Hello));
    lastBeat = Now();
    log::Info(std::string(rejoined ? "Realtime: rejoined the room as client "
                                   : "Realtime: joined the room as client ") +
              std::to_string(clientID));
    // The views that stayed registered through a loss are bound to what they held then, and
    // whatever the room changed while this client was away fires their events once every one of
    // them is bound, as if the client had stayed. The others take the stored state as it is.
    HeldStates held = std::exchange(heldAtLoss, {});
    std::vector<CatchUp> catchUps;
    std::vector<Handle<RealtimeView>> registered = views;
    for (const Handle<RealtimeView>& view : registered) {
        if (view) BindView(*view, &held, &catchUps);
    }
    for (const CatchUp& catchUp : catchUps) {
        // Unless a handler left the room meanwhile.
        if (state != State::Connected) break;
        if (RealtimeModel* model = catchUp.model.Get()) model->ReadUpdate(catchUp.update);
    }
    joined.Invoke(*this);
}

void RoomClient::HandleJoinFailed(const std::string& reason, JoinRetry retry) {
    if (state == State::Rejoining) {
        // Each try of a lost room fails quietly: the loss was logged once.
        ScheduleRejoin();
        return;
    }
    if (state != State::Joining) return;
    state = State::Idle;
    CloseConnection();
    if (retry == JoinRetry::Never) {
        log::Warning("Realtime: could not join the room: " + reason);
        left.Invoke(*this);
        return;
    }
    // A server that is away now may be back soon: tried again as a lost room is.
    log::Warning("Realtime: could not join the room: " + reason + "; trying again");
    left.Invoke(*this);
    // Unless a listener of `left` already moved on.
    if (state == State::Idle) ScheduleRejoin();
}

void RoomClient::HandleClosed(const std::string& reason) {
    switch (state) {
        case State::Idle:
        case State::WaitingToRejoin:
            return;
        case State::Joining:
            return HandleJoinFailed(reason, JoinRetry::Later);
        case State::Rejoining:
            return ScheduleRejoin();
        case State::Connected:
            break;
    }
    log::Warning("Realtime: lost the room: " + reason + "; rejoining it");
    Leave(false);
    // Unless a listener of `left` already moved on.
    if (state == State::Idle) ScheduleRejoin();
}

void RoomClient::ScheduleRejoin() {
    CloseConnection();
    rejoinPause =
        GrowingPause(rejoinPause, settings.rejoinFirstSeconds, settings.rejoinLongestSeconds);
    rejoinAt = Now() + rejoinPause;
    state = State::WaitingToRejoin;
}

void RoomClient::TickRejoin() {
    if (state != State::WaitingToRejoin || Now() < rejoinAt) return;
    // Rejoining rather than Joining makes a failure schedule another try instead of raising `left`
    // again.
    state = State::Rejoining;
    StartJoin();
}

void RoomClient::Leave(bool announce) {
    if (announce && state == State::Connected) {
        SendPresence(static_cast<int>(PresenceKind::Leave));
    }
    CloseConnection();
    state = State::Idle;
    peers.clear();
    // A lost room is rejoined; one left on purpose is joined anew.
    heldAtLoss.clear();
    if (!announce) HoldState();
    std::vector<Handle<RealtimeView>> registered = views;
    for (const Handle<RealtimeView>& view : registered) {
        if (view) UnbindView(*view);
    }
    slots.clear();
    left.Invoke(*this);
}

void RoomClient::Register(RealtimeView& view) {
    Handle<RealtimeView> handle(&view);
    // A view registered twice is listed once, so a later join binds it once.
    if (std::find(views.begin(), views.end(), handle) == views.end()) views.push_back(handle);
    view.client = this;
    if (state == State::Connected) BindView(view);
}

void RoomClient::Unregister(RealtimeView& view) {
    UnbindView(view);
    Handle<RealtimeView> handle(&view);
    // Also sweeps out handles whose view no longer exists.
    std::erase_if(views, [&](const Handle<RealtimeView>& registered) {
        return !registered || registered == handle;
    });
}

void RoomClient::HoldState() {
    for (const auto& [key, slot] : slots) {
        if (const RealtimeModel* model = slot.model.Get()) {
            heldAtLoss[key] = HeldState{slot.owner, ReliableState(*model)};
        }
    }
}

void RoomClient::BindView(RealtimeView& view, const HeldStates* held,
                          std::vector<CatchUp>* catchUps) {
    view.Bind(clientID, [&](RealtimeModel& model, const std::string& key) {
        ModelSlot& slot = slots[key];
        slot = ModelSlot{};
        slot.model = &model;
        slot.owner = model.OwnerIDInHierarchy();
        auto found = stored.find({slot.owner, key});
        bool fresh = found == stored.end() && (slot.owner == -1 || slot.owner == clientID);
        model.AttachToRoom(key, clientID, fresh);
        std::optional<std::vector<UpdateEntry>> update;
        if (found != stored.end()) {
            slot.revision = found->second.revision;
            if (auto decoded = StoredUpdate(model, found->second)) {
                update = OfDelivery(model, std::move(*decoded), Delivery::Reliable);
            }
        }
        const HeldState* before = nullptr;
        if (held) {
            auto at = held->find(key);
            if (at != held->end() && at->second.owner == slot.owner) before = &at->second;
        }
        if (before && catchUps) {
            // The room's state comes as a change from what the model held: the stored state, or
            // the zero values of a fresh model when the room holds none it takes.
            if (!update) update = ReliableState(model);
            model.RestoreState(before->reliable);
            catchUps->push_back({Handle<RealtimeModel>(&model), std::move(*update)});
            return;
        }
        if (update) model.RestoreState(*update);
    });
    for (auto early = unbound.begin(); early != unbound.end();) {
        auto slot = slots.find(early->first);
        if (slot != slots.end()) {
            UnreliableMessage message = std::move(early->second);
            early = unbound.erase(early);
            ApplyUnreliable(slot->second, message);
        } else {
            ++early;
        }
    }
}

// Finds the view's slots through each model's parent, so it does this before the view unbinds.
// Slots of models that no longer exist go too. The answer to a write still in flight then finds no
// slot and is ignored.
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

std::vector<UpdateEntry> RoomClient::OfDelivery(const RealtimeModel& model,
                                                std::vector<UpdateEntry> entries,
                                                Delivery delivery) {
    std::erase_if(entries, [&](const UpdateEntry& entry) {
        const PropertyBase* property = model.FindProperty(entry.id);
        return property && property->GetDelivery() != delivery;
    });
    return entries;
}

bool RoomClient::WriterMayChange(const RealtimeModel& model, int writerID) {
    int owner = model.OwnerIDInHierarchy();
    return owner == -1 || owner == writerID;
}

std::optional<std::vector<UpdateEntry>> RoomClient::StoredUpdate(const RealtimeModel& model,
                                                                 const StoredEntry& entry) {
    // Under an owner's id only that owner can have stored it; a shared key names no writer.
    int sender = entry.owner;
    auto record = DecodeStoredRecord(entry.value);
    if (!record) {
        warnings.Warn(
            RoomWarning::MalformedStoredState, sender,
            "Realtime: dropped the malformed stored state of " + entry.key + ": bad envelope",
            Now());
        return std::nullopt;
    }
    if (entry.owner >= 0 && record->writerID != entry.owner) {
        warnings.Warn(RoomWarning::ForgedSender, sender,
                      "Realtime: ignored the stored state of " + entry.key +
                          " claiming another writer than client " + std::to_string(entry.owner),
                      Now());
        return std::nullopt;
    }
    if (sender < 0) sender = record->writerID;
    auto update = DecodeUpdate(record->update);
    if (!update) {
        warnings.Warn(RoomWarning::MalformedStoredState, sender,
                      "Realtime: dropped the malformed stored state of " + entry.key + ": " +
                          update.ErrorText(),
                      Now());
        return std::nullopt;
    }
    if (model.OwnerIDInHierarchy() != entry.owner || !WriterMayChange(model, record->writerID)) {
        warnings.Warn(
            RoomWarning::NotTheOwner, sender,
            "Realtime: ignored an update of " + entry.key + " by a client that does not own it",
            Now());
        return std::nullopt;
    }
    return std::move(*update);
}

void RoomClient::HandleStoredChanged(StoredEntry entry) {
    if (state != State::Connected) return;
    auto slot = slots.find(entry.key);
    // State kept under another owner than the model's is not the model's.
    bool ours = slot != slots.end() && slot->second.owner == entry.owner;
    if (entry.erased) {
        stored.erase({entry.owner, entry.key});
        if (ours) slot->second.revision = 0;
        return;
    }
    stored[{entry.owner, entry.key}] = entry;
    if (slot == slots.end()) return;
    RealtimeModel* model = slot->second.model.Get();
    if (!model) return;
    if (!ours) {
        warnings.Warn(
            RoomWarning::NotTheOwner, entry.owner,
            "Realtime: ignored an update of " + entry.key + " by a client that does not own it",
            Now());
        return;
    }
    // Our own writes come back with a revision we already hold.
    if (entry.revision <= slot->second.revision) return;
    slot->second.revision = entry.revision;
    if (auto update = StoredUpdate(*model, entry)) {
        model->ReadUpdate(OfDelivery(*model, std::move(*update), Delivery::Reliable));
    }
}

// Settles the one write a slot may have open. A refused write is not retried: the model goes back
// to its confirmed state.
void RoomClient::HandleWriteFinished(const std::string& key, bool accepted,
                                     std::uint64_t revision) {
    auto slot = slots.find(key);
    if (slot == slots.end()) return;
    std::optional<std::vector<UpdateEntry>> sent = std::move(slot->second.inFlight);
    // A moved-from optional still counts as holding a value, and Flush would then never write this
    // model again.
    slot->second.inFlight.reset();
    RealtimeModel* model = slot->second.model.Get();
    // Nothing is in flight when the slot was made anew after the write went out.
    if (!model || !sent) return;
    if (accepted) {
        // A later change may have been handled first: if this write became revision 7 and 8 was
        // already seen, the slot must stay at 8.
        slot->second.revision = std::max(slot->second.revision, revision);
        model->ConfirmWrite(*sent);
    } else {
        model->RevertUnconfirmed();
    }
}

void RoomClient::HandleMessage(RoomChannel channel, int sender,
                               const std::vector<std::uint8_t>& message) {
    if (state != State::Connected) return;
    if (channel == RoomChannel::Presence) {
        HandlePresence(sender, message);
    } else {
        HandleUnreliable(sender, message);
    }
}

void RoomClient::HandlePresence(int sender, const std::vector<std::uint8_t>& message) {
    auto presence = DecodePresence(message);
    if (!presence) {
        warnings.Warn(
            RoomWarning::MalformedPresence, sender,
            "Realtime: dropped a malformed presence message from client " + std::to_string(sender),
            Now());
        return;
    }
    int peer = presence->clientID;
    if (peer != sender) {
        warnings.Warn(RoomWarning::ForgedSender, sender,
                      "Realtime: ignored presence of client " + std::to_string(peer) +
                          " sent by client " + std::to_string(sender),
                      Now());
        return;
    }
    if (peer == clientID) return;
    if (presence->kind == PresenceKind::Leave) {
        if (peers.erase(peer) > 0) PeerLeft(peer);
        return;
    }
    if (presence->kind == PresenceKind::Hello) {
        // A newcomer learns of us soon instead of at our next beat; one beat answers them all.
        helloToAnswer = true;
        // One that rejoins under an id we still hold has lost what we sent it.
        if (peers.contains(peer)) resendOwned = true;
    }
    auto known = peers.find(peer);
    if (known != peers.end()) {
        known->second = Now();
        return;
    }
    if (static_cast<int>(peers.size()) + 1 >= settings.maximumClients) {
        if (!warnedAtBound) {
            log::Warning("Realtime: the room holds " + std::to_string(settings.maximumClients) +
                         " clients, the most this headset keeps; more are not shown");
            warnedAtBound = true;
        }
        return;
    }
    peers[peer] = Now();
    resendOwned = true;
    clientJoined.Invoke(*this, peer);
}

void RoomClient::HandleUnreliable(int sender, const std::vector<std::uint8_t>& message) {
    auto unreliable = DecodeUnreliable(message);
    if (!unreliable) {
        warnings.Warn(RoomWarning::MalformedUnreliable, sender,
                      "Realtime: dropped a malformed unreliable message from client " +
                          std::to_string(sender),
                      Now());
        return;
    }
    if (unreliable->senderID != sender) {
        warnings.Warn(RoomWarning::ForgedSender, sender,
                      "Realtime: ignored an update claiming client " +
                          std::to_string(unreliable->senderID) + " sent by client " +
                          std::to_string(sender),
                      Now());
        return;
    }
    if (unreliable->senderID == clientID) return;
    auto slot = slots.find(unreliable->modelKey);
    if (slot == slots.end()) {
        bool fits = unreliable->modelKey.size() <= MAXIMUM_UNBOUND_KEY &&
                    unreliable->update.size() <= MAXIMUM_UNBOUND_UPDATE;
        if (fits && (unbound.contains(unreliable->modelKey) || unbound.size() < MAXIMUM_UNBOUND)) {
            KeepUnbound(std::move(*unreliable));
        }
        return;
    }
    ApplyUnreliable(slot->second, *unreliable);
}

void RoomClient::KeepUnbound(UnreliableMessage message) {
    auto kept = unbound.find(message.modelKey);
    if (kept != unbound.end() && kept->second.senderID == message.senderID) {
        // An owner sends its whole state once and then only what changes: the later values go
        // over the earlier ones, and what only the earlier carried stays.
        auto earlier = DecodeUpdate(kept->second.update);
        auto later = DecodeUpdate(message.update);
        if (earlier && later) {
            std::vector<UpdateEntry> merged = std::move(*earlier);
            for (UpdateEntry& entry : *later) {
                auto same = std::find_if(merged.begin(), merged.end(), [&](const UpdateEntry& old) {
                    return old.id == entry.id;
                });
                if (same != merged.end()) {
                    *same = std::move(entry);
                } else {
                    merged.push_back(std::move(entry));
                }
            }
            std::vector<std::uint8_t> bytes;
            for (const UpdateEntry& entry : merged)
                UpdateWriter::Append(bytes, entry.id, entry.value);
            if (bytes.size() <= MAXIMUM_UNBOUND_UPDATE) message.update = std::move(bytes);
        }
    }
    unbound[message.modelKey] = std::move(message);
}

void RoomClient::ApplyUnreliable(ModelSlot& slot, const UnreliableMessage& message) {
    RealtimeModel* model = slot.model.Get();
    if (!model) return;
    auto update = DecodeUpdate(message.update);
    if (!update) {
        warnings.Warn(RoomWarning::MalformedUpdate, message.senderID,
                      "Realtime: dropped a malformed update of " + message.modelKey +
                          " from client " + std::to_string(message.senderID) + ": " +
                          update.ErrorText(),
                      Now());
        return;
    }
    if (!WriterMayChange(*model, message.senderID)) return;
    // A reliable property changes only through the room's stored state, which orders and
    // confirms its writes; the same id arriving unreliably is read past.
    model->ReadUpdate(OfDelivery(*model, std::move(*update), Delivery::Unreliable));
}

// Callers erase the peer first, so Clients() no longer lists it when clientLeft is raised.
void RoomClient::PeerLeft(int peer) {
    std::erase_if(unbound, [peer](const auto& early) { return early.second.senderID == peer; });
    clientLeft.Invoke(*this, peer);
}

void RoomClient::SendPresence(int kind) {
    if (!connection) return;
    connection->Publish(RoomChannel::Presence,
                        EncodePresence({static_cast<PresenceKind>(kind), clientID}));
}

void RoomClient::TickPresence() {
    if (state != State::Connected) return;
    double now = Now();
    // A Hello brings the next beat forward without allowing a burst. With an answer time of 1
    // second, a heartbeat of 5 and the last beat at 10.0, a Hello at 10.2 is answered at 11.0
    // instead of 15.0, together with others that came in between.
    bool answer = helloToAnswer && now - lastBeat >= settings.helloAnswerSeconds;
    if (answer || now - lastBeat >= settings.heartbeatSeconds) {
        lastBeat = now;
        helloToAnswer = false;
        SendPresence(static_cast<int>(PresenceKind::Beat));
    }
    // Collected first because erasing peers, or listeners of clientLeft, would disturb a loop over
    // the map.
    std::vector<int> silent;
    for (const auto& [peer, heard] : peers) {
        if (now - heard > settings.presenceTimeoutSeconds) silent.push_back(peer);
    }
    for (int peer : silent) {
        peers.erase(peer);
        PeerLeft(peer);
    }
}

void RoomClient::Flush() {
    if (state != State::Connected || !connection) return;
    // Nothing here runs a handler, so the slots stay as they are while they are walked; the
    // reverts, whose handlers may bind or unbind views, come after.
    refusedWrites.clear();
    for (auto& [key, slot] : slots) {
        RealtimeModel* model = slot.model.Get();
        if (!model) continue;
        // Most models have nothing to send in most frames (the peers' ones, a still owner's):
        // they cost two looks at their changes and nothing more.
        const bool reliableChanged = model->HasChanges(Delivery::Reliable) && !slot.inFlight;
        if (!resendOwned && !reliableChanged && !model->HasChanges(Delivery::Unreliable)) continue;
        bool mayWrite = WriterMayChange(*model, clientID);
        bool whole = resendOwned && model->IsOwnedLocallyInHierarchy() &&
                     model->WriteLength(Delivery::Unreliable, WriteScope::All) > 0;
        if (whole || model->HasChanges(Delivery::Unreliable)) {
            // One buffer for every message of every frame: the connection sends it at once.
            outgoing.clear();
            AppendUnreliableHeader(outgoing, clientID, key);
            model->AppendUpdate(Delivery::Unreliable, whole ? WriteScope::All : WriteScope::Changed,
                                outgoing);
            if (mayWrite) connection->Publish(RoomChannel::Unreliable, outgoing);
        }
        if (reliableChanged) {
            // The room keeps the whole reliable state of a model under its key.
            std::vector<std::uint8_t> update =
                model->WriteUpdate(Delivery::Reliable, WriteScope::All);
            if (!mayWrite) {
                // Another client's model: the room would not accept the write.
                refusedWrites.emplace_back(model);
                continue;
            }
            // The model wrote these bytes itself, so they always decode.
            slot.inFlight = DecodeUpdate(update).Value();
            connection->Write(slot.owner, key, EncodeStoredRecord({clientID, std::move(update)}),
                              slot.revision);
        }
    }
    resendOwned = false;
    if (refusedWrites.empty()) return;
    // A handler may flush again.
    std::vector<Handle<RealtimeModel>> refused = std::exchange(refusedWrites, {});
    for (const Handle<RealtimeModel>& model : refused) {
        if (model) model->RevertUnconfirmed();
    }
}

}  // namespace engine::realtime
