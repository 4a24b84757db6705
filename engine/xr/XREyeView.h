#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace engine::xr {

// One eye of the display as the runtime reports it: its pose relative to the head and the
// angles of its field of view (radians; left and down negative), as OpenXR gives them.
struct XREyeView {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float angleLeft = 0.0f;
    float angleRight = 0.0f;
    float angleUp = 0.0f;
    float angleDown = 0.0f;
};

}  // namespace engine::xr
