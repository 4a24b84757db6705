/*
 * Holds one device per node in a fixed array of slots; setters write into those devices and the
 * query methods hand them out. The setters reach a device through Mutable, which ignores the
 * connection, while InputDevices and Device leave out disconnected slots. The pointers they return
 * refer to the live devices, so a later setter call shows through them. Every slot must have its
 * device from construction on, because Mutable dereferences it without a test.
 */
#include "engine/xr/SimulatedXRRuntime.h"

#include <glm/common.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>

namespace engine::xr {
namespace {

constexpr float PRESS_POINT = 0.5f;

// The buttons added here decide which names the button setters accept. The thumbstick is entered
// twice under one name, as a button for press and touch and as an axis for its deflection.
std::unique_ptr<XRInputDevice> MakeController(XRNode node) {
    using namespace characteristics;
    const bool left = node == XRNode::LeftHand;
    auto device = std::make_unique<XRInputDevice>(
        left ? "Simulated Controller - Left" : "Simulated Controller - Right", node,
        HELD_IN_HAND | TRACKED_DEVICE | CONTROLLER | (left ? LEFT : RIGHT));
    device->position = {left ? -0.2f : 0.2f, 1.2f, 0.3f};
    for (std::string_view button : SimulatedXRRuntime::BUTTONS)
        device->buttons.emplace(std::string(button), XRButtonState{});
    device->axes.emplace(SimulatedXRRuntime::STICK, glm::vec2(0.0f));
    return device;
}

}  // namespace

std::vector<XREyeView> SimulatedXRRuntime::EyeViews() const {
    // Without a display there are no eyes to render, so the list is empty.
    if (displays == 0) return {};
    constexpr float HALF_IPD = 0.0315f;
    const float half = glm::radians(50.0f);
    // The half angle of 50 degrees is taken to either side of the axis, which makes the full 100.
    // The right eye is a copy that differs only in x, at 0.0315 from the middle, so the two stay
    // 0.063 apart.
    XREyeView left{{-HALF_IPD, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, -half, half, half, -half};
    XREyeView right = left;
    right.position.x = HALF_IPD;
    return {left, right};
}

SimulatedXRRuntime::SimulatedXRRuntime() {
    using namespace characteristics;
    SlotOf(XRNode::Head).device = std::make_unique<XRInputDevice>("Simulated Headset", XRNode::Head,
                                                                  HEAD_MOUNTED | TRACKED_DEVICE);
    SlotOf(XRNode::Head).device->position = {0.0f, 1.6f, 0.0f};
    SlotOf(XRNode::LeftHand).device = MakeController(XRNode::LeftHand);
    SlotOf(XRNode::RightHand).device = MakeController(XRNode::RightHand);
    // Numbers the slots 1, 2 and 3 in array order, so the first reconnection gets 4.
    for (Slot& slot : slots) slot.connectionOrder = ++connections;
}

std::vector<const XRInputDevice*> SimulatedXRRuntime::InputDevices() const {
    std::vector<const Slot*> connected;
    for (const Slot& slot : slots) {
        if (slot.connected) connected.push_back(&slot);
    }
    // The array is in node order, so the connection order has to be restored by sorting. If the
    // slot numbered 2 disconnects and returns, it becomes 4 and is listed after the one numbered
    // 3.
    std::sort(connected.begin(), connected.end(), [](const Slot* first, const Slot* second) {
        return first->connectionOrder < second->connectionOrder;
    });
    std::vector<const XRInputDevice*> devices;
    for (const Slot* slot : connected) devices.push_back(slot->device.get());
    return devices;
}

const XRInputDevice* SimulatedXRRuntime::Device(XRNode node) const {
    const Slot& slot = SlotOf(node);
    return slot.connected ? slot.device.get() : nullptr;
}

XRInputDevice& SimulatedXRRuntime::Mutable(XRNode node) {
    return *SlotOf(node).device;
}

void SimulatedXRRuntime::SetPose(XRNode node, const glm::vec3& position,
                                 const glm::quat& rotation) {
    XRInputDevice& device = Mutable(node);
    device.position = position;
    // Scaled to unit length, so that readers can use it as a pure rotation.
    device.rotation = glm::normalize(rotation);
}

// Keeps the analogue value in step with the press, 1 or 0. A release leaves the touch as it was;
// SetTouched lifts the finger.
bool SimulatedXRRuntime::SetButton(XRNode node, std::string_view button, bool pressed) {
    auto found = Mutable(node).buttons.find(button);
    if (found == Mutable(node).buttons.end()) return false;
    found->second.pressed = pressed;
    found->second.value = pressed ? 1.0f : 0.0f;
    // A finger that presses a button rests on it.
    if (pressed) found->second.touched = true;
    return true;
}

bool SimulatedXRRuntime::SetTouched(XRNode node, std::string_view button, bool touched) {
    auto found = Mutable(node).buttons.find(button);
    if (found == Mutable(node).buttons.end()) return false;
    found->second.touched = touched;
    return true;
}

// The clamp comes before the comparison: 1.7 is stored as 1 and presses, while 0.3 releases the
// button yet still marks it touched. A value of 0 does not clear the touch.
bool SimulatedXRRuntime::SetValue(XRNode node, std::string_view button, float value) {
    auto found = Mutable(node).buttons.find(button);
    if (found == Mutable(node).buttons.end()) return false;
    found->second.value = std::clamp(value, 0.0f, 1.0f);
    found->second.pressed = found->second.value >= PRESS_POINT;
    if (found->second.value > 0.0f) found->second.touched = true;
    return true;
}

void SimulatedXRRuntime::SetStick(XRNode node, const glm::vec2& value) {
    XRInputDevice& device = Mutable(node);
    glm::vec2 clamped = glm::clamp(value, glm::vec2(-1.0f), glm::vec2(1.0f));
    device.axes[STICK] = clamped;
    // A stick that is pressed in stays touched even when it returns to the centre.
    if (auto found = device.buttons.find(STICK); found != device.buttons.end())
        found->second.touched = clamped != glm::vec2(0.0f) || found->second.pressed;
}

void SimulatedXRRuntime::SetTracked(XRNode node, bool tracked) {
    Mutable(node).isTracked = tracked;
}

void SimulatedXRRuntime::SetConnected(XRNode node, bool connected) {
    Slot& slot = SlotOf(node);
    // Only a change from disconnected to connected takes a new number, so repeating the call keeps
    // the device's place. The test must come before the flag is overwritten.
    if (connected && !slot.connected) slot.connectionOrder = ++connections;
    slot.connected = connected;
}

bool SimulatedXRRuntime::IsConnected(XRNode node) const {
    return SlotOf(node).connected;
}

}  // namespace engine::xr
