#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/realtime/Forward.h"
#include "engine/realtime/RoomSettings.h"

#include <optional>
#include <string>

// Joins the environment's room through the room client of its object and publishes this
// headset's room state as two statics. On its first frame it asks the platform for the room
// credential of the signed-in environment (none is stored), asking again until it has one, and
// joins then. The room client rejoins a lost room by itself; each loss and each return reach the
// statics and the two events.
class RealtimeConnectionManager : public engine::Component {
public:
    // Invoked after the room has been joined.
    engine::Event<> onConnect{"RealtimeConnectionManager.onConnect"};
    // Invoked when the client leaves the room or fails to join it.
    engine::Event<> onConnectFailed{"RealtimeConnectionManager.onConnectFailed"};
    // Invoked when the platform gave no room credential, once until it gives one: the manager
    // asks again after the client's first rejoin pause, then twice as long each time up to its
    // longest.
    engine::Event<> onCredentialFailed{"RealtimeConnectionManager.onCredentialFailed"};

    // This headset is in the room.
    static inline bool connected = false;
    // This headset's client id as of the last join; kept after a disconnect.
    static inline int clientID = -1;

    static bool IsConnected() { return connected; }
    static int GetClientID() { return clientID; }

    // The room server (and a credential, which spares asking the platform) for a room client
    // that has none configured; otherwise the deployment settings' realtime section (no server
    // there: no room).
    static void SetRoomSettings(engine::realtime::RoomSettings settings);

protected:
    // The first frame: joins the room named Communications.Connection.env at this moment, with
    // the platform's credential for it.
    void Start() override;
    void OnDestroy() override;

private:
    static engine::realtime::RoomSettings ConfiguredSettings();
    void LeftTheRoom();
    engine::Routine<> JoinWithPlatformCredential(std::string room, std::string accessToken);

    engine::Handle<engine::realtime::RoomClient> client;
    engine::Subscription joinedSubscription, leftSubscription;
    // Joined and not left since: the manager's own share of `connected`.
    bool inRoom = false;
    static inline std::optional<engine::realtime::RoomSettings> roomSettings;
};
