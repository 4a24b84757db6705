/*
 * Decides which renderers a camera shows and reports them. Draws combines a renderer's visibility
 * with the layer test of Shows, DrawnRenderers applies it to the renderers of the camera's world,
 * and the state dump lists the result by object path.
 */
#include "engine/xr/Camera.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"

#include <nlohmann/json.hpp>

namespace engine::xr {

Camera* Camera::Main() {
    if (!World::HasCurrent()) return nullptr;
    for (Camera* camera : World::Current().FindAll<Camera>()) {
        if (camera->IsActiveAndEnabled() && camera->Owner().tag == MAIN_CAMERA_TAG) return camera;
    }
    return nullptr;
}

// Layers outside 0 to 31 are not shown, which also keeps the shift within the mask's bits. With a
// mask of 5 (binary 101), layers 0 and 2 are shown and layer 1 is not.
bool Camera::Shows(int layer) const {
    if (layer < 0 || layer > 31) return false;
    return (cullingMask & (1u << static_cast<unsigned>(layer))) != 0;
}

bool Camera::Draws(const render::Renderer& renderer) const {
    return renderer.IsVisible() && Shows(renderer.Owner().layer);
}

std::vector<render::Renderer*> Camera::DrawnRenderers() const {
    std::vector<render::Renderer*> drawn;
    for (render::Renderer* renderer : GetWorld().FindAll<render::Renderer>()) {
        if (Draws(*renderer)) drawn.push_back(renderer);
    }
    return drawn;
}

void Camera::DescribeState(nlohmann::json& state) const {
    state["cullingMask"] = cullingMask;
    nlohmann::json drawn = nlohmann::json::array();
    for (const render::Renderer* renderer : DrawnRenderers())
        drawn.push_back(renderer->Owner().Path());
    state["drawn"] = std::move(drawn);
}

}  // namespace engine::xr
