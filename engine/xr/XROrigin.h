#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/xr/Forward.h"

#include <glm/vec3.hpp>

namespace engine::xr {

// The tracking space of the rig: its object's floor is the runtime's floor, and the head camera
// and the controllers are posed inside it (under the camera offset object).
class XROrigin : public Component {
public:
    Handle<Camera> camera;
    Handle<SceneObject> cameraFloorOffsetObject;

    // The head camera's position in the origin's own space.
    glm::vec3 CameraInOriginSpacePos() const;
    // Its height above the origin's floor.
    float CameraInOriginSpaceHeight() const { return CameraInOriginSpacePos().y; }
    // Moves the origin so that the camera stands at `destination` (world).
    void MoveCameraToWorldLocation(const glm::vec3& destination);
    // Turns the origin about the vertical axis through the camera, keeping the camera's place.
    void RotateAroundCameraUsingOriginUp(float degrees);

    void DescribeState(nlohmann::json& state) const override;
};

}  // namespace engine::xr
