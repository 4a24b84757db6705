#pragma once

#include "src/rig/player/PlayerRig.h"

#include "engine/core/Clock.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/xr/InputActionAsset.h"
#include "engine/xr/SimulatedXRRuntime.h"

#include <memory>
#include <string>

namespace rig_test {

// A world with physics, the simulated headset as the current runtime and, when asked, the
// player rig in its walled room. Frames are stepped by hand.
class RigWorld {
public:
    explicit RigWorld(bool withRig = true);
    ~RigWorld();

    // One frame of `seconds` game time.
    void Frame(double seconds = 1.0 / 60.0);
    void Frames(int count, double seconds = 1.0 / 60.0);

    engine::SceneObject& Object(const std::string& path);
    bool Active(const std::string& path);
    // The rig's action of that name ("Right/Teleport Mode").
    engine::xr::InputAction& Action(const std::string& name);

    engine::ManualClock clock;
    engine::World world{clock};
    engine::physics::PhysicsWorld physics{world};
    engine::xr::SimulatedXRRuntime runtime;
    PlayerRigParts rig;
};

}  // namespace rig_test
