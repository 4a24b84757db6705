#pragma once

#include "engine/xr/XRRuntime.h"

#include <array>
#include <memory>
#include <string_view>

namespace engine::xr {

// The runtime that runs on this machine: a headset and two controllers whose poses, buttons,
// sticks, tracking and connection are set by automation (and later by keyboard and mouse). It
// reports one display and a focused session, so the app behaves as on a headset. The head starts
// 1.6 m above the floor looking along +z, the hands at waist height ahead of it.
class SimulatedXRRuntime final : public XRRuntime {
public:
    // The buttons every controller has.
    static constexpr std::array<std::string_view, 6> BUTTONS = {"trigger",   "grip", "primary",
                                                                "secondary", "menu", "thumbstick"};
    static constexpr const char* STICK = "thumbstick";

    SimulatedXRRuntime();

    XRSessionState SessionState() const override { return sessionState; }
    int DisplaySubsystemCount() const override { return displays; }
    // Eyes 63 mm apart, each with 100 degrees of view across and up.
    std::vector<XREyeView> EyeViews() const override;
    TrackingSpace Space() const override { return TrackingSpace::Floor; }
    std::vector<const XRInputDevice*> InputDevices() const override;
    const XRInputDevice* Device(XRNode node) const override;

    void SetSessionState(XRSessionState state) { sessionState = state; }
    void SetDisplayCount(int count) { displays = count; }

    // Each setter changes a connected or disconnected device alike; a disconnected one keeps
    // its state for when it connects again.
    void SetPose(XRNode node, const glm::vec3& position, const glm::quat& rotation);
    // False for a button the device does not have.
    bool SetButton(XRNode node, std::string_view button, bool pressed);
    bool SetTouched(XRNode node, std::string_view button, bool touched);
    // The analogue value; a value of 0.5 or more presses the button, less releases it.
    bool SetValue(XRNode node, std::string_view button, float value);
    // Each component clamped to -1..1; a stick away from the centre counts as touched.
    void SetStick(XRNode node, const glm::vec2& value);
    void SetTracked(XRNode node, bool tracked);
    void SetConnected(XRNode node, bool connected);
    bool IsConnected(XRNode node) const;

    // The device at `node` whether connected or not.
    XRInputDevice& Mutable(XRNode node);

private:
    struct Slot {
        std::unique_ptr<XRInputDevice> device;
        bool connected = true;
        unsigned connectionOrder = 0;
    };
    Slot& SlotOf(XRNode node) { return slots[static_cast<std::size_t>(node)]; }
    const Slot& SlotOf(XRNode node) const { return slots[static_cast<std::size_t>(node)]; }

    std::array<Slot, 3> slots;
    unsigned connections = 0;
    XRSessionState sessionState = XRSessionState::Focused;
    int displays = 1;
};

}  // namespace engine::xr
