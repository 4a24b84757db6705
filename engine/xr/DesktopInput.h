#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine::xr {

// What a person at a desk does in one frame, as a desktop window reads it: how far to turn the
// head, where the pointer points (a direction in the head's space: +z ahead, +x right, +y up),
// the mouse buttons and the keys that stand for the sticks.
struct DesktopInput {
    // Degrees: yaw to the right, pitch downwards.
    glm::vec2 headTurn{0.0f};
    glm::vec3 pointerDirection{0.0f, 0.0f, 1.0f};
    bool trigger = false;
    bool grip = false;
    // W/A/S/D: -1..1 on each axis, +y forwards.
    glm::vec2 leftStick{0.0f};
    // Q/E: -1 (left) or 1 (right).
    float rightStickX = 0.0f;
    // Wheel notches this frame, up positive.
    float scroll = 0.0f;
    bool closed = false;
};

}  // namespace engine::xr
