#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/realtime/RoomConnection.h"
#include "engine/realtime/RoomSettings.h"
#include "engine/realtime/UpdateCodec.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::realtime {

class RealtimeModel;
class RealtimeView;

// The room client: joins one room by name with its configured settings, keeps the presence of
// the room's clients, binds the views of the world to the room's models and carries their
// updates. Backend callbacks arrive on other threads and are run here, on the main thread, in
// Update; local changes go out in LateUpdate. Nothing retries: a failed join and a lost
// connection both end in `left`.
class RoomClient : public Component {
public:
    using ConnectionFactory = std::function<std::unique_ptr<RoomConnection>(const RoomSettings&)>;

    RoomClient();
    ~RoomClient() override;

    // The client's configured settings; Connect uses them as they are at that moment.
    RoomSettings settings;
    // Which backend Connect uses; the NATS backend unless set.
    void SetConnectionFactory(ConnectionFactory factory);

    // Joins the room `roomName`. Ends in `joined` or `left`; does nothing while joining or in a
    // room.
    void Connect(const std::string& roomName);
    // Leaves the room (peers hear it at once) and invokes `left`.
    void Disconnect();

    bool Connected() const { return state == State::Connected; }
    // This client's id in the room as of the last join; kept after leaving, -1 before any join.
    int ClientID() const { return clientID; }
    const std::string& RoomName() const { return roomName; }
    // The ids of every client in the room, this one included, in ascending order.
    std::vector<int> Clients() const;

    // After the room was joined; the room's views are bound by then.
    Event<RoomClient&> joined{"RoomClient.joined"};
    // After a failed join or when the client left the room.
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

protected:
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    enum class State { Idle, Joining, Connected };

    struct ModelSlot {
        Handle<RealtimeModel> model;
        std::uint64_t revision = 0;
        std::optional<std::vector<UpdateEntry>> inFlight;
    };
    class Inbox;

    void HandleJoined(int id, std::vector<StoredEntry> snapshot);
    void HandleJoinFailed(const std::string& reason);
    void HandleStoredChanged(StoredEntry entry);
    void HandleWriteFinished(const std::string& key, bool accepted, std::uint64_t revision);
    void HandleMessage(RoomChannel channel, const std::vector<std::uint8_t>& message);
    void HandleClosed(const std::string& reason);
    void HandlePresence(const std::vector<std::uint8_t>& message);
    void HandleUnreliable(const std::vector<std::uint8_t>& message);
    void Leave(bool announce);
    void BindView(RealtimeView& view);
    void UnbindView(RealtimeView& view);
    void SendPresence(int kind);
    void TickPresence();
    bool WriterMayChange(const RealtimeModel& model, int writerID) const;
    double Now() const;

    ConnectionFactory connectionFactory;
    std::unique_ptr<RoomConnection> connection;
    std::shared_ptr<Inbox> inbox;
    State state = State::Idle;
    int clientID = -1;
    std::string roomName;
    std::map<std::string, StoredEntry> stored;
    std::map<std::string, ModelSlot> slots;
    std::map<int, double> peers;  // client id -> when last heard
    std::vector<Handle<RealtimeView>> views;
    double lastBeat = 0.0;
};

}  // namespace engine::realtime
