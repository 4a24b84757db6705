#pragma once

#include "engine/core/Component.h"
#include "engine/render/Forward.h"

#include <glm/vec4.hpp>

#include <vector>

namespace engine::xr {

// A view of the scene: the head camera of the rig. It shows objects on the layers of its culling
// mask (bit n = layer n); world-space canvases use it as their event camera. The scene dump
// lists the paths of the renderers it would draw under "drawn".
class Camera : public Component {
public:
    static constexpr const char* MAIN_CAMERA_TAG = "MainCamera";

    unsigned cullingMask = 0xFFFFFFFFu;
    float nearClipPlane = 0.01f;
    float farClipPlane = 1000.0f;
    // The vertical field of view, in degrees.
    float fieldOfView = 60.0f;
    // What shows where nothing is drawn; a clear alpha below 1 lets a passthrough underlay show.
    glm::vec4 backgroundColor{0.19f, 0.22f, 0.27f, 1.0f};

    // The first live camera on an object tagged "MainCamera", or none.
    static Camera* Main();
    bool Shows(int layer) const;
    // Whether this camera would draw `renderer`: it is visible and its object's layer is shown.
    bool Draws(const render::Renderer& renderer) const;
    // Every renderer of the world this camera would draw, in scene order.
    std::vector<render::Renderer*> DrawnRenderers() const;

    void DescribeState(nlohmann::json& state) const override;
};

}  // namespace engine::xr
