#include "engine/gpu/CameraView.h"

#include "engine/core/SceneObject.h"
#include "engine/gpu/FadeOpacity.h"
#include "engine/render/Bounds.h"
#include "engine/render/ViewVignette.h"
#include "engine/xr/Camera.h"
#include "engine/xr/XRRuntime.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace engine::gpu {
namespace {

// The eye as the XR display has it, for the head camera; the head's own view lies midway
// between the eyes with their field of view.
std::optional<xr::XREyeView> DisplayEye(const xr::Camera& camera, Eye eye) {
    const xr::XRRuntime* runtime = xr::XRRuntime::Current();
    if (!runtime || camera.Owner().tag != xr::Camera::MAIN_CAMERA_TAG) return std::nullopt;
    const std::vector<xr::XREyeView> eyes = runtime->EyeViews();
    if (eyes.size() != 2) return std::nullopt;
    if (eye == Eye::Left) return eyes[0];
    if (eye == Eye::Right) return eyes[1];
    xr::XREyeView middle = eyes[0];
    middle.position = (eyes[0].position + eyes[1].position) * 0.5f;
    middle.rotation = glm::slerp(eyes[0].rotation, eyes[1].rotation, 0.5f);
    middle.angleLeft = std::min(eyes[0].angleLeft, eyes[1].angleLeft);
    middle.angleRight = std::max(eyes[0].angleRight, eyes[1].angleRight);
    return middle;
}

}  // namespace

CameraView CameraView::Of(const xr::Camera& camera, float aspect, Eye eye) {
    CameraView result;
    const Transform& transform = camera.GetTransform();
    const glm::quat headRotation = transform.Rotation();
    glm::vec3 offset(0.0f);
    glm::quat rotation = headRotation;
    const float near = camera.nearClipPlane, far = camera.farClipPlane;
    if (auto display = DisplayEye(camera, eye)) {
        offset = headRotation * display->position;
        rotation = headRotation * display->rotation;
        // The eye's angles up and down hold; across they widen or narrow to the picture's shape,
        // so that nothing is stretched.
        const float up = std::tan(display->angleUp), down = std::tan(display->angleDown);
        float left = std::tan(display->angleLeft), right = std::tan(display->angleRight);
        const float stretch = aspect * (up - down) / (right - left);
        left *= stretch;
        right *= stretch;
        result.projection =
            glm::frustum(left * near, right * near, down * near, up * near, near, far);
    } else {
        const float side = eye == Eye::Left ? -0.5f : eye == Eye::Right ? 0.5f : 0.0f;
        offset = transform.Right() * (side * INTERPUPILLARY_DISTANCE);
        result.projection = glm::perspective(glm::radians(camera.fieldOfView), aspect, near, far);
    }
    result.position = transform.Position() + offset;
    // The engine's camera looks along its +z with +x to the right; GL's eye space looks along -z,
    // so z turns round on the way.
    const glm::mat4 worldToEye =
        glm::inverse(glm::translate(glm::mat4(1.0f), result.position) * glm::mat4_cast(rotation));
    result.view = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * worldToEye;
    result.cullingMask = camera.cullingMask;
    result.background = camera.backgroundColor;
    const auto* vignette = camera.Owner().GetComponentInChildren<render::ViewVignette>();
    if (vignette && vignette->IsActiveAndEnabled())
        result.vignette = FadeOpacity(vignette->Owner());
    return result;
}

Frustum Frustum::Of(const glm::mat4& matrix) {
    const glm::mat4 rows = glm::transpose(matrix);
    return {{rows[3] + rows[0], rows[3] - rows[0], rows[3] + rows[1], rows[3] - rows[1],
             rows[3] + rows[2], rows[3] - rows[2]}};
}

bool Frustum::Meets(const render::Bounds& bounds) const {
    for (const glm::vec4& plane : planes) {
        const glm::vec3 normal(plane);
        const float reach = glm::dot(glm::abs(normal), bounds.extents);
        if (glm::dot(normal, bounds.center) + plane.w + reach < 0.0f) return false;
    }
    return true;
}

}  // namespace engine::gpu
