#pragma once

namespace engine::xr {

// The tracked places of the body that the runtime reports.
enum class XRNode { Head, LeftHand, RightHand };

// The device-characteristic flags of the XR runtime, as it reports them for each input device.
namespace characteristics {
constexpr unsigned HEAD_MOUNTED = 1;
constexpr unsigned CAMERA = 2;
constexpr unsigned HELD_IN_HAND = 4;
constexpr unsigned HAND_TRACKING = 8;
constexpr unsigned EYE_TRACKING = 16;
constexpr unsigned TRACKED_DEVICE = 32;
constexpr unsigned CONTROLLER = 64;
constexpr unsigned TRACKING_REFERENCE = 128;
constexpr unsigned LEFT = 256;
constexpr unsigned RIGHT = 512;
}  // namespace characteristics

// "head", "left" or "right", as automation and the scene dump name the nodes.
const char* NodeName(XRNode node);

}  // namespace engine::xr
