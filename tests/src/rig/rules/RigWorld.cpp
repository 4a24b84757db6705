/*
 * Builds and drives a world for rig tests that moves only when a test steps it. The constructor
 * installs its own runtime as the current one before it builds the rig and the room, and the
 * destructor sets the current one to null, so worlds must not overlap in time. Lookups throw on an
 * unknown name.
 */
#include "tests/src/rig/rules/RigWorld.h"

#include "engine/core/SceneObject.h"
#include "engine/xr/InputActionAsset.h"

#include <stdexcept>

namespace rig_test {

RigWorld::RigWorld(bool withRig) {
    engine::xr::XRRuntime::SetCurrent(&runtime);
    if (withRig) {
        rig = BuildPlayerRig(world);
        BuildRigRoom(world, rig);
    }
}

RigWorld::~RigWorld() {
    engine::xr::XRRuntime::SetCurrent(nullptr);
}

void RigWorld::Frame(double seconds) {
    clock.Advance(seconds);
    world.Step(seconds);
}

void RigWorld::Frames(int count, double seconds) {
    for (int frame = 0; frame < count; ++frame) Frame(seconds);
}

engine::SceneObject& RigWorld::Object(const std::string& path) {
    engine::SceneObject* found = nullptr;
    world.VisitObjects([&](engine::SceneObject& object) {
        // The first visited match wins. The added "/" keeps matches to whole names: "Visor" fits
        // "Avatar/Visor", not "Avatar/BigVisor".
        if (!found && (object.Path() == path || object.Path().ends_with("/" + path)))
            found = &object;
    });
    if (!found) throw std::runtime_error("no object at " + path);
    return *found;
}

bool RigWorld::Active(const std::string& path) {
    return Object(path).ActiveInHierarchy();
}

engine::xr::InputAction& RigWorld::Action(const std::string& name) {
    auto action = rig.actions->Find(name);
    if (!action) throw std::runtime_error("no action " + name);
    return *action;
}

}  // namespace rig_test
