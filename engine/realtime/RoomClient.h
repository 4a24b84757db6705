#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/realtime/Forward.h"
#include "engine/realtime/Property.h"
#include "engine/realtime/RoomConnection.h"
#include "engine/realtime/RoomMessages.h"
#include "engine/realtime/RoomSettings.h"
#include "engine/realtime/RoomWarnings.h"
#include "engine/realtime/UpdateCodec.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::realtime {

// The room client: joins one room by name with its configured settings, keeps the presence of
// the room's clients, binds the views of the world to the room's models and carries their
// updates. Backend callbacks arrive on other threads and are run here, on the main thread, in
// Update; local changes go out in LateUpdate. A failed first join raises `left` and, unless
// nothing could make it work (no server or credential configured), is tried again as a lost
// room is. A room that was joined and then lost (a closed connection, a stopped server, a
// failed watch, the client destroyed) raises `left` once; unless the client is gone it then
// rejoins the same room with growing pauses and raises `joined` when it is back; what the room
// changed meanwhile reaches the views that stayed registered as remote updates. What a message
// claims of its sender is checked against the sender the room server vouches for.
class RoomClient : public Component {
public:
    using ConnectionFactory = std::function<std::unique_ptr<RoomConnection>(const RoomSettings&)>;

    RoomClient();
    ~RoomClient() override;

    // The client's configured settings; Connect uses them as they are at that moment.
    RoomSettings settings;
    // Which backend Connect uses; the NATS backend unless set.
    void SetConnectionFactory(ConnectionFactory factory);

    // Joins the room `roomName`. Ends in `joined` or `left`; does nothing while joining, in a
    // room or about to rejoin one.
    void Connect(const std::string& roomName);
    // Leaves the room (peers hear it at once) and invokes `left`; stops rejoining a lost room.
    void Disconnect();

    bool Connected() const { return state == State::Connected; }
    // A lost room is being rejoined.
    bool Rejoining() const { return state == State::WaitingToRejoin || state == State::Rejoining; }
    // This client's id in the room as of the last join; kept after leaving, -1 before any join.
    int ClientID() const { return clientID; }
    const std::string& RoomName() const { return roomName; }
    // The ids of every client in the room, this one included, in ascending order.
    std::vector<int> Clients() const;

    // After the room was joined; the room's views are bound by then.
    Event<RoomClient&> joined{"RoomClient.joined"};
    // After a failed join or when the client left or lost the room.
    Event<RoomClient&> left{"RoomClient.left"};
    // Another client came into the room, or left it (or stopped being heard).
    Event<RoomClient&, int> clientJoined{"RoomClient.clientJoined"};
    Event<RoomClient&, int> clientLeft{"RoomClient.clientLeft"};

    // A view takes part in the room: bound now when in a room, else at the next join.
    void Register(RealtimeView& view);
    void Unregister(RealtimeView& view);
    // Sends every model's pending changes now (LateUpdate does it each frame).
    void Flush();
    // Runs the backend's reports that have arrived (Update does it each frame).
    void Poll();
    // In a scene dump: "connected", "clientID" and "clients" (how many, this one included).
    void DescribeState(nlohmann::json& state) const override;

protected:
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    enum class State { Idle, Joining, Connected, WaitingToRejoin, Rejoining };

    struct ModelSlot {
        Handle<RealtimeModel> model;
        // The client whose id the room keeps the model's state under, -1 when shared.
        int owner = -1;
        std::uint64_t revision = 0;
        std::optional<std::vector<UpdateEntry>> inFlight;
    };
    // What a model of a view that stays registered held of its reliable state when the room
    // was lost.
    struct HeldState {
        int owner = -1;
        std::vector<UpdateEntry> reliable;
    };
    using HeldStates = std::unordered_map<std::string, HeldState>;
    // The room's state for a model just bound again, read once its view's components are bound.
    struct CatchUp {
        Handle<RealtimeModel> model;
        std::vector<UpdateEntry> update;
    };
    class Inbox;

    void StartJoin();
    void HandleJoined(int id, std::vector<StoredEntry> snapshot);
    void HandleJoinFailed(const std::string& reason, JoinRetry retry);
    void HandleStoredChanged(StoredEntry entry);
    void HandleWriteFinished(const std::string& key, bool accepted, std::uint64_t revision);
    void HandleMessage(RoomChannel channel, int sender, const std::vector<std::uint8_t>& message);
    void HandleClosed(const std::string& reason);
    void HandlePresence(int sender, const std::vector<std::uint8_t>& message);
    void HandleUnreliable(int sender, const std::vector<std::uint8_t>& message);
    // The update a stored record carries when its writer may change the model, none (with a
    // warning) otherwise.
    std::optional<std::vector<UpdateEntry>> StoredUpdate(const RealtimeModel& model,
                                                         const StoredEntry& entry);
    void Leave(bool announce);
    void CloseConnection();
    void ScheduleRejoin();
    void TickRejoin();
    // Binds the view's models to the room's stored state. With `held` (a rejoin), a model that
    // held state when the room was lost is bound to that instead, and the room's state for it
    // goes to `catchUps`.
    void BindView(RealtimeView& view, const HeldStates* held = nullptr,
                  std::vector<CatchUp>* catchUps = nullptr);
    // Notes what the bound models hold, for the rejoin of a lost room.
    void HoldState();
    void UnbindView(RealtimeView& view);
    // Keeps a peer's update of a model not bound here yet, over what it sent of it before.
    void KeepUnbound(UnreliableMessage message);
    void ApplyUnreliable(ModelSlot& slot, const UnreliableMessage& message);
    // Forgets what a departed peer sent for models not bound here, then tells the listeners.
    void PeerLeft(int peer);
    void SendPresence(int kind);
    void TickPresence();
    static bool WriterMayChange(const RealtimeModel& model, int writerID);
    // The entries of `entries` that may arrive by `delivery`: a declared property of the other
    // delivery is dropped, unknown ids stay (the model reads past them).
    static std::vector<UpdateEntry> OfDelivery(const RealtimeModel& model,
                                               std::vector<UpdateEntry> entries, Delivery delivery);
    double Now() const;

    ConnectionFactory connectionFactory;
    std::unique_ptr<RoomConnection> connection;
    std::shared_ptr<Inbox> inbox;
    State state = State::Idle;
    int clientID = -1;
    std::string roomName;
    // By owner and model key.
    std::map<std::pair<int, std::string>, StoredEntry> stored;
    // By model key: every message a peer sends names its model, so each is one hashed look-up.
    std::unordered_map<std::string, ModelSlot> slots;
    // The pose-like (unreliable) state of each model not bound here yet, the latest value of each
    // property, bounded in number: a newcomer binds a peer's avatar only once it has heard of the
    // peer, which may be after the peer's state went out.
    std::map<std::string, UnreliableMessage> unbound;
    // A peer joined: the unreliable state of our own models goes out whole at the next flush,
    // since what is not sent again is never seen by a newcomer.
    bool resendOwned = false;
    // What Flush sends, kept from frame to frame so that no message makes an allocation.
    std::vector<std::uint8_t> outgoing;
    // The models whose reliable write Flush found the room would refuse, reverted after it.
    std::vector<Handle<RealtimeModel>> refusedWrites;
    std::map<int, double> peers;  // client id -> when last heard
    std::vector<Handle<RealtimeView>> views;
    double lastBeat = 0.0;
    bool helloToAnswer = false;
    bool warnedAtBound = false;
    // The room was joined once: later joins are rejoins.
    bool everJoined = false;
    // Between the loss of a room and its rejoin: what the views' models held when it was lost,
    // so that whatever the room changed meanwhile reaches them as a change.
    HeldStates heldAtLoss;
    RoomWarnings warnings;
    double rejoinAt = 0.0;
    double rejoinPause = 0.0;
};

}  // namespace engine::realtime
