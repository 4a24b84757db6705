#pragma once

#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/NatsServerProcess.h"
#include "tests/harness/HeadsetHarness.h"
#include "tests/support/PlatformSim.h"

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/realtime/RoomAvatarManager.h"
#include "engine/xr/SimulatedXRRuntime.h"

#include <memory>
#include <semaphore>
#include <string>
#include <thread>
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

    // Brings it all up; afterwards Error() says what did not come up, or is empty.
    SharedSceneRoom(int peers, int cards, const std::vector<const char*>& models,
                    Runtime runtime = Runtime::None, Walking walking = Walking::No);
    ~SharedSceneRoom();

    const std::string& Error() const { return error; }
    test_harness::HeadsetHarness& Headset() { return *headset; }
    engine::World& World() { return headset->World(); }
    engine::realtime::RoomAvatarManager* Avatars();
    // The simulated headset, current while this room lives with Runtime::AsTheApp.
    engine::xr::SimulatedXRRuntime& XR() { return runtime; }
    // The models that stand placed at their size.
    int Placed();
    // Steps the other headsets, outside a measured frame, and makes this headset's world
    // current again.
    void StepPeers();
    // The same on a thread of the other headsets' own, this one waiting asleep until they are
    // done: other headsets are other devices, and stepping 63 worlds on this headset's thread
    // would make it look busy to the system's scheduler, which then lets woken threads preempt
    // its frames.
    void StepPeersAside();

private:
    bool Open(int peers, int cards, Runtime runtime);
    void StepEachPeer();

    const std::vector<const char*> models;
    const Walking walking;
    int peerSteps = 0;
    engine::xr::SimulatedXRRuntime runtime;
    engine::realtime::testing::NatsServerProcess nats;
    std::unique_ptr<test_support::PlatformSim> simulator;
    std::unique_ptr<test_harness::HeadsetHarness> headset;
    std::unique_ptr<engine::physics::PhysicsWorld> physics;
    // Last, so that the other headsets leave before this one and the servers stop.
    std::vector<std::unique_ptr<engine::realtime::testing::Headset>> peers;
    std::string error;
    // The thread of StepPeersAside, started by its first call; it only runs between a release of
    // `stepAside` and its own release of `steppedAside`, while this headset's thread waits.
    std::binary_semaphore stepAside{0};
    std::binary_semaphore steppedAside{0};
    bool stopAside = false;
    std::thread aside;
};

}  // namespace bench_support
