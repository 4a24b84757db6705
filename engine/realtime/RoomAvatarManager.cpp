/*
 * Keeps one avatar object per client in the room, driven by the events of the RoomClient on the
 * same object. Joining creates avatars for the clients already there, later arrivals and
 * departures add or remove one, and leaving removes them all. The avatars map is updated before
 * handlers are told, so they see the new state.
 */
#include "engine/realtime/RoomAvatarManager.h"

#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/realtime/RealtimeView.h"
#include "engine/realtime/RoomClient.h"

namespace engine::realtime {

void RoomAvatarManager::Start() {
    RoomClient* found = Owner().GetComponent<RoomClient>();
    if (!found) return;
    client = found;
    joinedSubscription = found->joined.Subscribe([this](RoomClient& room) {
        localClientID = room.ClientID();
        for (int id : room.Clients()) CreateAvatar(id);
    });
    leftSubscription = found->left.Subscribe([this](RoomClient&) { DestroyAll(); });
    clientJoinedSubscription =
        found->clientJoined.Subscribe([this](RoomClient&, int id) { CreateAvatar(id); });
    clientLeftSubscription =
        found->clientLeft.Subscribe([this](RoomClient&, int id) { DestroyAvatar(id); });
    // Covers a room joined before this subscription existed. Overlap with the events is harmless,
    // as CreateAvatar skips a client that already has an avatar.
    if (found->Connected()) {
        localClientID = found->ClientID();
        for (int id : found->Clients()) CreateAvatar(id);
    }
}

SceneObject* RoomAvatarManager::LocalAvatar() const {
    return AvatarOf(localClientID);
}

SceneObject* RoomAvatarManager::AvatarOf(int clientID) const {
    auto found = avatars.find(clientID);
    // The handle may be empty if the object was destroyed elsewhere; CreateAvatar then makes a new
    // one.
    return found == avatars.end() ? nullptr : found->second.Get();
}

std::size_t RoomAvatarManager::AvatarCount() const {
    std::size_t count = 0;
    for (const auto& [id, avatar] : avatars) count += avatar ? 1 : 0;
    return count;
}

void RoomAvatarManager::CreateAvatar(int clientID) {
    if (AvatarOf(clientID)) return;
    World& world = GetWorld();
    SceneObject* avatar = Prefabs::Instantiate(world, avatarTemplate);
    // Without a usable template, a plain object stands in, and the view is added below if absent.
    if (!avatar) avatar = &world.CreateObject(avatarTemplate.empty() ? "Avatar" : avatarTemplate);
    RealtimeView* view = avatar->GetComponent<RealtimeView>();
    if (!view) view = &avatar->AddComponent<RealtimeView>();
    // Every headset names a client's avatar view alike, so its models meet in the room.
    view->viewID = "avatar." + std::to_string(clientID);
    view->ownerID = clientID;
    avatars[clientID] = avatar;
    // Comes after the view id and owner are set, because the models are keyed and owned by them.
    if (RoomClient* room = client.Get()) room->Register(*view);
    avatarCreated.Invoke(*this, *avatar, clientID);
}

void RoomAvatarManager::DestroyAvatar(int clientID) {
    auto found = avatars.find(clientID);
    if (found == avatars.end()) return;
    // Copied because the erase invalidates the iterator.
    Handle<SceneObject> avatar = found->second;
    avatars.erase(found);
    if (!avatar) return;
    // The view leaves the room now; the object goes at the end of the frame.
    if (RealtimeView* view = avatar->GetComponent<RealtimeView>()) {
        if (RoomClient* room = client.Get()) room->Unregister(*view);
    }
    avatarDestroyed.Invoke(*this, *avatar, clientID);
    // Checked again, since a handler of avatarDestroyed may have destroyed the object itself.
    if (avatar) GetWorld().Destroy(*avatar);
}

void RoomAvatarManager::DestroyAll() {
    // Ids are collected first because DestroyAvatar erases from the map being walked.
    std::vector<int> ids;
    for (const auto& [id, avatar] : avatars) ids.push_back(id);
    for (int id : ids) DestroyAvatar(id);
}

}  // namespace engine::realtime
