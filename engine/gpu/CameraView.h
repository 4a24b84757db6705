#pragma once

#include "engine/render/Forward.h"
#include "engine/xr/Forward.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>

namespace engine::gpu {

// Which eye a view is for; Head is the camera's own place between them.
enum class Eye { Head, Left, Right };

// A camera's view as the renderer takes it: where it is, the world-to-clip matrices in GL's
// conventions, the layers it shows and what it clears to.
struct CameraView {
    // Eyes stand this far apart (the distance between the pupils), on the camera's x axis.
    static constexpr float INTERPUPILLARY_DISTANCE = 0.063f;

    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::vec3 position{0.0f};
    unsigned cullingMask = 0xFFFFFFFFu;
    glm::vec4 background{0.0f, 0.0f, 0.0f, 1.0f};
    // How far the edges are darkened, 0 to 1: the fades over the camera's render::ViewVignette.
    float vignette = 0.0f;

    // The camera's view for a picture of `aspect` (width over height) from `eye`: for the head
    // camera (tagged "MainCamera") with an XR display, the display's eye poses and fields of view;
    // otherwise its own field of view, the eyes INTERPUPILLARY_DISTANCE apart.
    static CameraView Of(const xr::Camera& camera, float aspect, Eye eye = Eye::Head);
    glm::mat4 ViewProjection() const { return projection * view; }
};

// The six planes of a view-projection matrix, each pointing inwards.
struct Frustum {
    std::array<glm::vec4, 6> planes;

    static Frustum Of(const glm::mat4& viewProjection);
    // Whether a world box may show: false only for one wholly outside a plane.
    bool Meets(const render::Bounds& bounds) const;
};

}  // namespace engine::gpu
