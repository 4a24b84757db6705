#include "engine/xr/TrackedPoseDriver.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/xr/XRRuntime.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

namespace engine::xr {
namespace {

// Main thread only, as every lifecycle call.
std::map<const World*, std::vector<TrackedPoseDriver*>>& Registry() {
    static std::map<const World*, std::vector<TrackedPoseDriver*>> registry;
    return registry;
}

}  // namespace

const std::vector<TrackedPoseDriver*>& TrackedPoseDriver::Live(const World& world) {
    return Registry()[&world];
}

void TrackedPoseDriver::OnEnable() {
    Registry()[&GetWorld()].push_back(this);
    ApplyPose();
}

void TrackedPoseDriver::OnDisable() {
    auto found = Registry().find(&GetWorld());
    if (found == Registry().end()) return;
    std::erase(found->second, this);
    if (found->second.empty()) Registry().erase(found);
}

bool TrackedPoseDriver::IsTracked() const {
    XRRuntime* runtime = XRRuntime::Current();
    const XRInputDevice* device = runtime ? runtime->Device(node) : nullptr;
    return device != nullptr && device->isTracked;
}

void TrackedPoseDriver::ApplyPose() {
    XRRuntime* runtime = XRRuntime::Current();
    const XRInputDevice* device = runtime ? runtime->Device(node) : nullptr;
    if (device == nullptr || !device->isTracked) return;
    GetTransform().localPosition = device->position;
    GetTransform().localRotation = device->rotation;
}

void TrackedPoseDriver::DescribeState(nlohmann::json& state) const {
    state["node"] = NodeName(node);
    state["tracked"] = IsTracked();
}

}  // namespace engine::xr
