/*
 * Looks up a device's controls by name and gives nodes their text. A missing control gives no
 * value, which differs from a button that is present but not pressed.
 */
#include "engine/xr/XRInputDevice.h"

namespace engine::xr {

const char* NodeName(XRNode node) {
    switch (node) {
        case XRNode::Head:
            return "head";
        case XRNode::LeftHand:
            return "left";
        case XRNode::RightHand:
            return "right";
    }
    return "head";
}

XRInputDevice::XRInputDevice(std::string name, XRNode node, unsigned characteristics)
    : name(std::move(name)), node(node), characteristicFlags(characteristics) {}

std::optional<XRButtonState> XRInputDevice::Button(std::string_view control) const {
    // The map's std::less<> comparator accepts a string_view directly, without building a
    // std::string.
    auto found = buttons.find(control);
    if (found == buttons.end()) return std::nullopt;
    return found->second;
}

std::optional<glm::vec2> XRInputDevice::Axis(std::string_view control) const {
    auto found = axes.find(control);
    if (found == axes.end()) return std::nullopt;
    return found->second;
}

}  // namespace engine::xr
