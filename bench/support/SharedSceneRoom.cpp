/*
 * Builds the shared room in one pass from the constructor: the servers, this headset's sign-in and
 * scene, the other headsets, the hub with its cards, then the models. The stages that depend on
 * something arriving wait for it, and a failed stage ends the pass with its reason in `error`. The
 * other headsets live either in `peers`, where StepPeers moves them, or in a child process that
 * reads its credentials from a pipe. Waits that need the peers therefore call StepPeers on each
 * check.
 */
#include "bench/support/SharedSceneRoom.h"

#include "bench/support/HubCards.h"
#include "bench/support/WalkingPeers.h"
#include "tests/src/hub/HubSignIn.h"

#include "src/app/AppScenes.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/vistrium/TQXRVistriumManager.h"

#include "engine/core/SceneObject.h"
#include "engine/realtime/NatsRoomConnection.h"
#include "engine/ui/Button.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace bench_support {

namespace {

// Used for the server's setup, for each credential and as the room name, here and in the child's
// argument, so that all headsets meet in one room.
constexpr const char* DOMAIN = "acme.test";
// A headset's processor gives the app a few cores of its own; the other devices and the servers
// are elsewhere.
constexpr int HEADSET_CORES = 4;

}  // namespace

SharedSceneRoom::SharedSceneRoom(int peers, int cards, const std::vector<const char*>& models,
                                 Runtime runtime, Walking walking, Peers where)
    : models(models),
      walking(walking),
      where(where),
      cores(where == Peers::OwnProcess ? HEADSET_CORES : 0),
      nats({DOMAIN}) {
    // The general text covers only a failure that set no reason of its own.
    if (!Open(peers, cards, runtime) && error.empty()) error = "the shared scene did not open";
}

SharedSceneRoom::~SharedSceneRoom() {
    // The close must come before the wait: the child walks until its input ends, so waiting first
    // would block forever. Both run before any member is destroyed, so the child has left while
    // the server object still lives.
    if (peerInput >= 0) close(peerInput);
    if (peerProcess > 0) waitpid(peerProcess, nullptr, 0);
    // The runtime is a member about to be destroyed, so the global pointer must not outlive it;
    // one set by someone else is left alone.
    if (engine::xr::XRRuntime::Current() == &runtime) engine::xr::XRRuntime::SetCurrent(nullptr);
}

// Looked up afresh on each call, so callers must allow for null until the scene has its manager.
engine::realtime::RoomAvatarManager* SharedSceneRoom::Avatars() {
    return World().FindFirst<engine::realtime::RoomAvatarManager>();
}

int SharedSceneRoom::Placed() {
    TQXRVistriumManager* manager = World().FindFirst<TQXRVistriumManager>();
    int count = 0;
    for (const char* model : models) {
        // Without a manager nothing counts as placed, so this can be polled while the scene is
        // still loading. The scale must equal ObjectScale exactly; an object at another size does
        // not count yet.
        VistriumObject* object = manager ? manager->GetVistriumObject(model) : nullptr;
        count += object && object->Owner().ActiveSelf() &&
                 object->Owner().transform.localScale == object->ObjectScale;
    }
    return count;
}

void SharedSceneRoom::StepPeers() {
    // The count rises first, so the first step is 1. With the peers in their own process the
    // vector is empty and nobody is stepped here.
    StepWalking(peers, ++peerSteps, walking == Walking::Yes);
    World().GetScheduler().MakeCurrent();
}

bool SharedSceneRoom::StartPeerProcess(int count) {
    // Closed on exec, so that no other child holds the write end open past our destructor.
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy on descriptor 0 does not carry the close-on-exec flag, so the child keeps its
    // standard input. It must not keep the write end, or it would never see that input end.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    std::string program = SHARED_SCENE_PEERS;
    std::string room = DOMAIN;
    char* arguments[] = {program.data(), room.data(), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[0]);
    if (spawned != 0) {
        close(pipeEnds[1]);
        return false;
    }
    // Stored before anything is written, so that after a failed write the destructor still closes
    // the pipe and reaps the child.
    peerProcess = child;
    peerInput = pipeEnds[1];
    // The address, then one credential a line; an empty line ends them.
    std::string input = nats.Url() + "\n";
    for (int peer = 0; peer < count; ++peer) {
        const engine::realtime::RoomCredential credential = nats.Issue(DOMAIN);
        input += std::to_string(credential.clientID) + " " + credential.token + " " +
                 credential.seed + "\n";
    }
    input += "\n";
    // A write may take only part of the text; the loop goes on from the first byte not yet taken.
    for (std::size_t written = 0; written < input.size();) {
        const ssize_t wrote = write(peerInput, input.data() + written, input.size() - written);
        if (wrote <= 0) return false;
        written += static_cast<std::size_t>(wrote);
    }
    return true;
}

bool SharedSceneRoom::Open(int peerCount, int cards, Runtime withRuntime) {
    using engine::realtime::RoomSettings;
    bool natsStarted = false;
    test_support::PlatformSim::Started started;
    // The platform starts second because it needs the credentials file of the running server.
    cores.StartOnOthersCores([&] {
        natsStarted = nats.Start();
        if (natsStarted) {
            started = test_support::PlatformSim::StartForRoom(nats.CredentialsFile().string());
        }
    });
    if (!natsStarted) {
        error = "nats-server did not start";
        return false;
    }
    if (!started.simulator) {
        error = "the local platform did not start: " + started.error;
        return false;
    }
    simulator = std::move(started.simulator);
    // Set before the harness is built and the scene loaded, so that code run by either already
    // finds this runtime.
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
    // The order of the tests matters: Avatars() is checked for null before its local avatar is
    // asked for.
    if (!headset->RunUntil([&] { return manager() && Avatars() && Avatars()->LocalAvatar(); },
                           std::chrono::seconds(30))) {
        error = "the shared scene did not join its room";
        return false;
    }

    // The other headsets of the environment in the same room.
    bool peersStarted = true;
    if (where == Peers::OwnProcess) {
        cores.StartOnOthersCores([&] { peersStarted = StartPeerProcess(peerCount); });
    }
    if (!peersStarted) {
        error = "the other headsets' process did not start";
        return false;
    }
    // The test on `where` makes this loop run zero times when the child process holds the peers.
    for (int peer = 0; where == Peers::ThisProcess && peer < peerCount; ++peer) {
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
    // With 7 models and 7 peers this waits for 7 placed models and 8 avatars, this headset's own
    // included. The avatar count also shows that peers in the child process really joined, which
    // its successful start does not.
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
    // Every thread of this process is the headset's, whichever cores it was started on.
    cores.KeepThisProcessOnHeadsetCores();
    return true;
}

}  // namespace bench_support
