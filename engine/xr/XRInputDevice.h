#pragma once

#include "engine/xr/XRNode.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine::xr {

// One button of a device: pressed, touched and its analogue value from 0 to 1.
struct XRButtonState {
    bool pressed = false;
    bool touched = false;
    float value = 0.0f;
};

// What the runtime reports of one connected input device this frame: its name and
// characteristics, its pose in the tracking space (the XR origin's), whether it is tracked, its
// buttons ("trigger", "grip", "primary", "secondary", "menu", "thumbstick") and its 2D axes
// ("thumbstick").
class XRInputDevice {
public:
    XRInputDevice(std::string name, XRNode node, unsigned characteristics);

    const std::string& Name() const { return name; }
    XRNode Node() const { return node; }
    unsigned Characteristics() const { return characteristicFlags; }
    bool HasCharacteristics(unsigned flags) const { return (characteristicFlags & flags) == flags; }

    bool isTracked = true;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::map<std::string, XRButtonState, std::less<>> buttons;
    std::map<std::string, glm::vec2, std::less<>> axes;

    // None when the device has no such control.
    std::optional<XRButtonState> Button(std::string_view control) const;
    std::optional<glm::vec2> Axis(std::string_view control) const;

private:
    std::string name;
    XRNode node;
    unsigned characteristicFlags;
};

}  // namespace engine::xr
