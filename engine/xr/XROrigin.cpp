/*
 * Places the head by moving the origin around it. The camera's own transform is only read here; it
 * follows because it is posed inside the origin.
 */
#include "engine/xr/XROrigin.h"

#include "engine/xr/Camera.h"

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

namespace engine::xr {

glm::vec3 XROrigin::CameraInOriginSpacePos() const {
    if (!camera) return glm::vec3(0.0f);
    return GetTransform().InverseTransformPoint(camera->GetTransform().Position());
}

void XROrigin::MoveCameraToWorldLocation(const glm::vec3& destination) {
    if (!camera) return;
    // The destination is the camera's, not the floor's, so its y must include the head height. A
    // camera at (1, 1.7, 0) sent to (4, 1.7, 2) shifts the origin by (3, 0, 2).
    glm::vec3 offset = destination - camera->GetTransform().Position();
    GetTransform().SetPosition(GetTransform().Position() + offset);
}

void XROrigin::RotateAroundCameraUsingOriginUp(float degrees) {
    Transform& origin = GetTransform();
    glm::vec3 pivot = camera ? camera->GetTransform().Position() : origin.Position();
    glm::vec3 up = origin.Up();
    glm::quat turn = glm::angleAxis(glm::radians(degrees), up);
    // Position and rotation must take the same turn, or the camera would swing away from the
    // pivot.
    origin.SetPosition(pivot + turn * (origin.Position() - pivot));
    origin.SetRotation(glm::normalize(turn * origin.Rotation()));
}

void XROrigin::DescribeState(nlohmann::json& state) const {
    glm::vec3 head = CameraInOriginSpacePos();
    state["cameraInOriginSpace"] = {head.x, head.y, head.z};
    if (camera) {
        glm::vec3 world = camera->GetTransform().Position();
        glm::vec3 forward = camera->GetTransform().Forward();
        state["headPosition"] = {world.x, world.y, world.z};
        state["headForward"] = {forward.x, forward.y, forward.z};
    }
}

}  // namespace engine::xr
