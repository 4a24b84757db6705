#pragma once

#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/xr/Forward.h"

#include <glm/vec3.hpp>

namespace engine::xr {

// What a tracked device's pointer knows about the interface it points at.
struct TrackedDeviceModel {
    // The hovered element lies in a scroll view, so the stick may scroll it.
    bool isScrollable = false;
    glm::vec3 position{0.0f};
};

// What a UI hover-entered or hover-exited event tells its listeners.
struct UIHoverEventArgs {
    Handle<XRInteractor> interactorObject;
    Handle<SceneObject> uiObject;
    TrackedDeviceModel deviceModel;
};

}  // namespace engine::xr
