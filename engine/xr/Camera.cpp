#include "engine/xr/Camera.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <nlohmann/json.hpp>

namespace engine::xr {

Camera* Camera::Main() {
    if (!World::HasCurrent()) return nullptr;
    for (Camera* camera : World::Current().FindAll<Camera>()) {
        if (camera->IsActiveAndEnabled() && camera->Owner().tag == MAIN_CAMERA_TAG) return camera;
    }
    return nullptr;
}

bool Camera::Shows(int layer) const {
    if (layer < 0 || layer > 31) return false;
    return (cullingMask & (1u << static_cast<unsigned>(layer))) != 0;
}

void Camera::DescribeState(nlohmann::json& state) const {
    state["cullingMask"] = cullingMask;
}

}  // namespace engine::xr
