#pragma once

#include "engine/xr/DesktopInput.h"
#include "engine/xr/Forward.h"

namespace engine::xr {

// Drives the simulated headset from a desk: the head turns as the input says (it stays where
// the runtime has it), the right controller's ray runs from just ahead of the eyes through the
// pointer, so it meets what the pointer shows; left click is its trigger and right click its grip,
// W/A/S/D the left stick, Q/E the right stick's snap turn and the wheel the right stick's scroll.
class DesktopHeadsetControls {
public:
    // How far along the pointer's ray from the eyes the right controller sits.
    static constexpr float HAND_DISTANCE = 0.1f;
    static constexpr float MAX_PITCH = 80.0f;

    void Apply(const DesktopInput& input, SimulatedXRRuntime& runtime);

    float Yaw() const { return yaw; }
    float Pitch() const { return pitch; }

private:
    float yaw = 0.0f;
    float pitch = 0.0f;
    // A wheel notch holds the stick over for a few frames, so that scrolling sees it.
    int scrollFrames = 0;
    float scrollDirection = 0.0f;
};

}  // namespace engine::xr
