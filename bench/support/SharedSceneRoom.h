#pragma once

#include "bench/support/CoreSplit.h"
#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/NatsServerProcess.h"
#include "tests/harness/HeadsetHarness.h"
#include "tests/support/PlatformSim.h"

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/realtime/RoomAvatarManager.h"
#include "engine/xr/SimulatedXRRuntime.h"

#include <memory>
#include <string>
#include <vector>

namespace bench_support {

// The shared scene as a person meets it, for benchmarks of its frames: a real nats-server and
// the local platform on loopback, this headset signed in with the scene in its room, other
// headsets of the environment in the same room, the hub opened from the Vistrium menu and filled
// with model cards, and models placed in Vistrium.
class SharedSceneRoom {
public:
    // Runtime::AsTheApp adds what the app's main builds around the world: the simulated XR
    // runtime that poses the head and hands, and the physics world the rig casts into.
    enum class Runtime { None, AsTheApp };
    // Walking::Yes moves every other headset's avatar on a circle of its own as it steps.
    enum class Walking { No, Yes };
    // Peers::OwnProcess runs the other headsets in a process of theirs (bench/support's
    // shared_scene_peers), walking at 90 Hz on their own, as other devices do: their connections'
    // threads and their frames then take no turn of this process. That process and the servers
    // then run on cores apart from this headset's (Cores()). Peers::ThisProcess steps them here,
    // in StepPeers, and pins nothing.
    enum class Peers { ThisProcess, OwnProcess };

    // Brings it all up; afterwards Error() says what did not come up, or is empty.
    SharedSceneRoom(int peers, int cards, const std::vector<const char*>& models,
                    Runtime runtime = Runtime::None, Walking walking = Walking::No,
                    Peers where = Peers::ThisProcess);
    ~SharedSceneRoom();

    const std::string& Error() const { return error; }
    test_harness::HeadsetHarness& Headset() { return *headset; }
    engine::World& World() { return headset->World(); }
    engine::realtime::RoomAvatarManager* Avatars();
    // The simulated headset, current while this room lives with Runtime::AsTheApp.
    engine::xr::SimulatedXRRuntime& XR() { return runtime; }
    // Which cores this headset and the others run on.
    const CoreSplit& Cores() const { return cores; }
    // The models that stand placed at their size.
    int Placed();
    // Steps the other headsets, outside a measured frame, and makes this headset's world
    // current again.
    void StepPeers();

private:
    bool Open(int peers, int cards, Runtime runtime);
    bool StartPeerProcess(int count);

    const std::vector<const char*> models;
    const Walking walking;
    const Peers where;
    const CoreSplit cores;
    int peerSteps = 0;
    engine::xr::SimulatedXRRuntime runtime;
    engine::realtime::testing::NatsServerProcess nats;
    std::unique_ptr<test_support::PlatformSim> simulator;
    std::unique_ptr<test_harness::HeadsetHarness> headset;
    std::unique_ptr<engine::physics::PhysicsWorld> physics;
    // Last, so that the other headsets leave before this one and the servers stop.
    std::vector<std::unique_ptr<engine::realtime::testing::Headset>> peers;
    std::string error;
    // The peers' process while it runs, and the pipe whose closing tells it to leave.
    int peerProcess = -1;
    int peerInput = -1;
};

}  // namespace bench_support
