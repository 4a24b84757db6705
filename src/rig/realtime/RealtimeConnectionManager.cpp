#include "src/rig/realtime/RealtimeConnectionManager.h"

#include "src/rig/realtime/RoomCredentialRequest.h"
#include "src/signin/connection/Communications.h"

#include "engine/core/GrowingPause.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Settings.h"
#include "engine/realtime/RoomClient.h"

void RealtimeConnectionManager::SetRoomSettings(engine::realtime::RoomSettings settings) {
    roomSettings = std::move(settings);
}

engine::realtime::RoomSettings RealtimeConnectionManager::ConfiguredSettings() {
    if (roomSettings) return *roomSettings;
    const engine::platform::RealtimeSettings& deployed =
        engine::platform::Settings::Current()->Realtime();
    if (!deployed.url.empty()) {
        engine::realtime::RoomSettings settings;
        settings.url = deployed.url;
        settings.subjectPrefix = deployed.subjectPrefix;
        settings.replicas = deployed.replicas;
        return settings;
    }
    return {};
}

void RealtimeConnectionManager::Start() {
    auto* found = Owner().GetComponent<engine::realtime::RoomClient>();
    if (!found) {
        engine::log::Error("RealtimeConnectionManager: no realtime client on " + Owner().name);
        return;
    }
    client = found;
    joinedSubscription = found->joined.Subscribe([this](engine::realtime::RoomClient& room) {
        inRoom = true;
        connected = true;
        clientID = room.ClientID();
        onConnect.Invoke();
    });
    leftSubscription =
        found->left.Subscribe([this](engine::realtime::RoomClient&) { LeftTheRoom(); });
    // The realtime client's own configuration applies; the manager passes no options.
    if (found->settings.url.empty()) {
        engine::realtime::RoomSettings configured = ConfiguredSettings();
        found->settings.url = configured.url;
        found->settings.credential = configured.credential;
        found->settings.subjectPrefix = configured.subjectPrefix;
        found->settings.replicas = configured.replicas;
    }
    std::string room = Communications::Connection::env;
    // Without a server the join fails as it is; a credential set by code is used as it is.
    if (found->settings.url.empty() || !found->settings.credential.seed.empty()) {
        found->Connect(room);
        return;
    }
    StartRoutine(JoinWithPlatformCredential(room, Communications::Connection::AccessToken));
}

engine::Routine<> RealtimeConnectionManager::JoinWithPlatformCredential(std::string room,
                                                                        std::string accessToken) {
    // A platform that cannot issue one now (its room server busy or away) may at the next ask:
    // a headset left without a credential would stay out of the room for good.
    bool failed = false;
    double pause = 0.0;
    for (;;) {
        engine::Result<RoomCredential> credential =
            co_await RoomCredentialRequest::Fetch(room, accessToken);
        engine::realtime::RoomClient* found = client.Get();
        if (!found) co_return;
        if (credential) {
            if (failed) engine::log::Info("Realtime: the platform gave the room credential");
            found->settings.credential = *credential;
            found->Connect(room);
            co_return;
        }
        if (!failed) {
            failed = true;
            engine::log::Warning("Realtime: no room credential from the platform: " +
                                 credential.ErrorText() + "; asking again");
            LeftTheRoom();
            onCredentialFailed.Invoke();
        }
        pause = engine::GrowingPause(pause, found->settings.rejoinFirstSeconds,
                                     found->settings.rejoinLongestSeconds);
        co_await engine::WaitForSeconds{pause};
    }
}

void RealtimeConnectionManager::LeftTheRoom() {
    inRoom = false;
    connected = false;
    onConnectFailed.Invoke();
}

void RealtimeConnectionManager::OnDestroy() {
    // Deaf to the room from here: it announces its leaving when it is destroyed after us, and
    // that leaving is answered once, here.
    joinedSubscription.Reset();
    leftSubscription.Reset();
    // The room goes with the manager, whichever of the two is destroyed first.
    if (inRoom) LeftTheRoom();
}
