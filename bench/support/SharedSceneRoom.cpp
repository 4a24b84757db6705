#include "bench/support/SharedSceneRoom.h"

#include "bench/support/HubCards.h"
#include "tests/src/hub/HubSignIn.h"

#include "src/app/AppScenes.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/vistrium/TQXRVistriumManager.h"

#include "engine/core/SceneObject.h"
#include "engine/realtime/NatsRoomConnection.h"
#include "engine/ui/Button.h"

#include <glm/gtc/quaternion.hpp>

#include <chrono>
#include <cmath>

namespace bench_support {

namespace {

constexpr const char* DOMAIN = "acme.test";

}  // namespace

SharedSceneRoom::SharedSceneRoom(int peers, int cards, const std::vector<const char*>& models,
                                 Runtime runtime, Walking walking)
    : models(models), walking(walking), nats({DOMAIN}) {
    if (!Open(peers, cards, runtime) && error.empty()) error = "the shared scene did not open";
}

SharedSceneRoom::~SharedSceneRoom() {
    if (aside.joinable()) {
        stopAside = true;
        stepAside.release();
        aside.join();
    }
    if (engine::xr::XRRuntime::Current() == &runtime) engine::xr::XRRuntime::SetCurrent(nullptr);
}

engine::realtime::RoomAvatarManager* SharedSceneRoom::Avatars() {
    return World().FindFirst<engine::realtime::RoomAvatarManager>();
}

int SharedSceneRoom::Placed() {
    TQXRVistriumManager* manager = World().FindFirst<TQXRVistriumManager>();
    int count = 0;
    for (const char* model : models) {
        VistriumObject* object = manager ? manager->GetVistriumObject(model) : nullptr;
        count += object && object->Owner().ActiveSelf() &&
                 object->Owner().transform.localScale == object->ObjectScale;
    }
    return count;
}

void SharedSceneRoom::StepPeers() {
    StepEachPeer();
    World().GetScheduler().MakeCurrent();
}

void SharedSceneRoom::StepPeersAside() {
    if (!aside.joinable()) {
        aside = std::thread([this] {
            for (;;) {
                stepAside.acquire();
                if (stopAside) return;
                StepEachPeer();
                steppedAside.release();
            }
        });
    }
    stepAside.release();
    steppedAside.acquire();
}

void SharedSceneRoom::StepEachPeer() {
    ++peerSteps;
    for (std::size_t index = 0; index < peers.size(); ++index) {
        engine::realtime::testing::Headset& peer = *peers[index];
        if (walking == Walking::Yes) {
            if (engine::SceneObject* avatar = peer.avatars->LocalAvatar()) {
                // A slow walk about a point of its own, a turn in about seven seconds.
                const float angle =
                    static_cast<float>(peerSteps) * 0.01f + static_cast<float>(index);
                const glm::vec3 centre{static_cast<float>(index % 8) - 3.5f, 0.0f,
                                       2.0f + static_cast<float>(index / 8)};
                avatar->transform.localPosition =
                    centre + glm::vec3(std::cos(angle), 1.6f, std::sin(angle)) * 0.5f;
                avatar->transform.localRotation =
                    glm::angleAxis(-angle, glm::vec3(0.0f, 1.0f, 0.0f));
            }
        }
        peer.Step();
    }
}

bool SharedSceneRoom::Open(int peerCount, int cards, Runtime withRuntime) {
    using engine::realtime::RoomSettings;
    if (!nats.Start()) {
        error = "nats-server did not start";
        return false;
    }
    auto started = test_support::PlatformSim::StartForRoom(nats.CredentialsFile().string());
    if (!started.simulator) {
        error = "the local platform did not start: " + started.error;
        return false;
    }
    simulator = std::move(started.simulator);
    if (withRuntime == Runtime::AsTheApp) engine::xr::XRRuntime::SetCurrent(&runtime);
    headset = std::make_unique<test_harness::HeadsetHarness>(*simulator);
    engine::World& world = World();
    if (withRuntime == Runtime::AsTheApp) {
        physics = std::make_unique<engine::physics::PhysicsWorld>(world);
    }
    hub_test::SignIn(*headset, *simulator);
    RegisterAppScenes(world);
    world.LoadScene(SHARED_SCENE);
    auto manager = [&] { return world.FindFirst<TQXRVistriumManager>(); };
    if (!headset->RunUntil([&] { return manager() && Avatars() && Avatars()->LocalAvatar(); },
                           std::chrono::seconds(30))) {
        error = "the shared scene did not join its room";
        return false;
    }

    // The other headsets of the environment in the same room.
    for (int peer = 0; peer < peerCount; ++peer) {
        RoomSettings settings = nats.SettingsFor(DOMAIN);
        peers.push_back(std::make_unique<engine::realtime::testing::Headset>(
            settings, [](const RoomSettings& room) {
                return engine::realtime::MakeNatsRoomConnection(room);
            }));
        peers.back()->client->Connect(DOMAIN);
    }

    // The hub, opened from the Vistrium menu as a person does, then filled with the cards once
    // its own first search has answered.
    engine::SceneObject* hubButton = world.Find("VistriumMenu/Canvas_VistriumMenu/HubButton");
    if (!hubButton) {
        error = "no hub button in the Vistrium menu";
        return false;
    }
    hubButton->GetComponent<engine::ui::Button>()->Click();
    if (!headset->RunUntil([&] {
            StepPeers();
            return world.Find("UI_ORVEL_Hub/Canvas_Hub/Browser/HubScroll") &&
                   !UI_HubListings_V2::listings.empty();
        })) {
        error = "the hub did not open with its listings";
        return false;
    }
    FillHubWithModelCards(cards);

    for (const char* model : models) manager()->LoadInVistriumAsync(model, model, "");
    if (!headset->RunUntil(
            [&] {
                StepPeers();
                return Placed() == int(models.size()) &&
                       Avatars()->AvatarCount() == std::size_t(peerCount + 1);
            },
            std::chrono::seconds(60))) {
        error = "the models or the avatars did not all arrive";
        return false;
    }
    return true;
}

}  // namespace bench_support
