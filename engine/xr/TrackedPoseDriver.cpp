/*
 * Copies the pose of one runtime device into the local transform of its object, and keeps itself
 * in its world's live list while enabled. The runtime and device are looked up afresh on each
 * call, so either may be missing or change between frames.
 */
#include "engine/xr/TrackedPoseDriver.h"

#include "engine/core/LiveComponents.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/xr/XRRuntime.h"

#include <nlohmann/json.hpp>

namespace engine::xr {

const std::vector<TrackedPoseDriver*>& TrackedPoseDriver::Live(const World& world) {
    return LiveComponents<TrackedPoseDriver>::In(world);
}

void TrackedPoseDriver::OnEnable() {
    LiveComponents<TrackedPoseDriver>::Add(*this);
    // Places the object at once, without waiting for the next Update.
    ApplyPose();
}

void TrackedPoseDriver::OnDisable() {
    LiveComponents<TrackedPoseDriver>::Remove(*this);
}

// False alike for no runtime, no device at the node and lost tracking.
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
