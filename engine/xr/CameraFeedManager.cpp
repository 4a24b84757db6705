/*
 * Passes the component's enable and disable on to the current passthrough backend as feed on and
 * feed off.
 */
#include "engine/xr/CameraFeedManager.h"

#include "engine/xr/PassthroughRuntime.h"

#include <nlohmann/json.hpp>

namespace engine::xr {
namespace {

void Switch(bool on) {
    if (PassthroughRuntime* runtime = PassthroughRuntime::Current()) runtime->SetCameraFeed(on);
}

}  // namespace

void CameraFeedManager::OnEnable() {
    Switch(true);
}

void CameraFeedManager::OnDisable() {
    Switch(false);
}

void CameraFeedManager::DescribeState(nlohmann::json& state) const {
    // Reports the backend's own feed state, which is false without a backend even while this
    // component is enabled.
    PassthroughRuntime* runtime = PassthroughRuntime::Current();
    state["feedOn"] = runtime && runtime->CameraFeedOn();
}

}  // namespace engine::xr
