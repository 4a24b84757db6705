#pragma once

#include "engine/core/Clock.h"
#include "engine/core/Prefabs.h"
#include "engine/core/World.h"
#include "engine/realtime/RealtimeTransform.h"
#include "engine/realtime/RealtimeView.h"
#include "engine/realtime/RoomAvatarManager.h"
#include "engine/realtime/RoomClient.h"

#include "ProbeComponent.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>

namespace engine::realtime::testing {

inline constexpr const char* PROBE_AVATAR = "Tests/RealtimeProbeAvatar";

// The avatar template of the tests: a probe and a synchronised transform on the root.
inline void RegisterProbeAvatar() {
    Prefabs::Register(PROBE_AVATAR, [](World& world, SceneObject* parent) -> SceneObject& {
        SceneObject& avatar = world.CreateObject("ProbeAvatar", parent);
        avatar.AddComponent<ProbeComponent>();
        avatar.AddComponent<RealtimeTransform>();
        return avatar;
    });
}

// One headset in a test: its own world with the room client, the avatar manager, and a scene
// view holding a probe (a model of the whole room).
class Headset {
public:
    Headset(RoomSettings settings, RoomClient::ConnectionFactory factory) : world(clock) {
        RegisterProbeAvatar();
        SceneObject& realtime = world.CreateObject("Realtime");
        client = &realtime.AddComponent<RoomClient>();
        client->settings = std::move(settings);
        client->SetConnectionFactory(std::move(factory));
        avatars = &realtime.AddComponent<RoomAvatarManager>();
        avatars->avatarTemplate = PROBE_AVATAR;
        SceneObject& shared = world.CreateObject("Shared");
        view = &shared.AddComponent<RealtimeView>();
        view->viewID = "shared";
        probe = &shared.AddComponent<ProbeComponent>();
        client->joined.AddListener([this](RoomClient&) { ++joinedCount; });
        client->left.AddListener([this](RoomClient&) { ++leftCount; });
        Step();
    }

    void Step() {
        world.GetScheduler().MakeCurrent();
        world.Step(1.0 / 120.0);
    }

    ProbeModel* SharedModel() const { return probe->Model(); }
    ProbeComponent* AvatarProbe(int clientID) const {
        SceneObject* avatar = avatars->AvatarOf(clientID);
        return avatar ? avatar->GetComponent<ProbeComponent>() : nullptr;
    }

    RealClock clock;
    World world;
    RoomClient* client = nullptr;
    RoomAvatarManager* avatars = nullptr;
    RealtimeView* view = nullptr;
    ProbeComponent* probe = nullptr;
    int joinedCount = 0;
    int leftCount = 0;
};

// Steps `step` until `done` holds or a watchdog of ten seconds runs out.
inline bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& done,
                      std::chrono::milliseconds watchdog = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + watchdog;
    while (std::chrono::steady_clock::now() < deadline) {
        step();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace engine::realtime::testing
