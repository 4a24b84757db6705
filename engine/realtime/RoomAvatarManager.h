#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/realtime/Forward.h"

#include <map>
#include <string>

namespace engine::realtime {

// Makes one avatar object per client in the room from a template and removes it when its
// client leaves (all of them when this client leaves). Each avatar carries a RealtimeView owned
// by its client, so its realtime components bind to that client's models. Sits on the object of
// the room client it follows.
class RoomAvatarManager : public Component {
public:
    // The prefab the avatars are copied from; an empty object when none has that name.
    std::string avatarTemplate;

    // This client's own avatar; none while not in a room.
    SceneObject* LocalAvatar() const;
    SceneObject* AvatarOf(int clientID) const;
    std::size_t AvatarCount() const;

    Event<RoomAvatarManager&, SceneObject&, int> avatarCreated{"RoomAvatarManager.avatarCreated"};
    // Just before the avatar of a client that left is destroyed (at the end of the frame).
    Event<RoomAvatarManager&, SceneObject&, int> avatarDestroyed{
        "RoomAvatarManager.avatarDestroyed"};

protected:
    void Start() override;

private:
    void CreateAvatar(int clientID);
    void DestroyAvatar(int clientID);
    void DestroyAll();

    Handle<RoomClient> client;
    std::map<int, Handle<SceneObject>> avatars;
    int localClientID = -1;
    Subscription joinedSubscription, leftSubscription, clientJoinedSubscription,
        clientLeftSubscription;
};

}  // namespace engine::realtime
