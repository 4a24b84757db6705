#pragma once

#include "engine/core/Forward.h"
#include "engine/core/Result.h"
#include "engine/gpu/Forward.h"
#include "engine/xr/DesktopInput.h"
#include "engine/xr/Forward.h"

#include <glm/vec2.hpp>

#include <memory>
#include <string>

namespace engine::gpu {

// A desktop window (GLFW, OpenGL 4.5 core) that shows what the head camera sees and reads a
// person's mouse and keys for the simulated headset: the pointer aims, left and right click are
// the trigger and the grip, dragging with the middle button (or the arrow keys) turns the head,
// W/A/S/D, Q/E and the wheel stand for the sticks.
class DesktopWindow {
public:
    static constexpr float DEGREES_PER_PIXEL = 0.25f;
    static constexpr float KEY_TURN_DEGREES = 1.5f;
    // A click, however short, holds its button for this many frames, so that the interactors,
    // which read the press in the frames after it, see it.
    static constexpr int CLICK_FRAMES = 3;

    static Result<std::unique_ptr<DesktopWindow>> Open(int width, int height,
                                                       const std::string& title);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // This frame's input; the pointer's direction as `camera` would see through it.
    xr::DesktopInput Poll(const xr::Camera* camera);
    // Draws `camera`'s view of its world into the window and shows it.
    void Present(const xr::Camera* camera);

private:
    DesktopWindow() = default;
    static void OnScroll(void* window, double x, double y);

    void* window = nullptr;
    std::unique_ptr<SceneRenderer> renderer;
    glm::dvec2 lastPointer{0.0};
    bool dragging = false;
    int triggerFrames = 0;
    int gripFrames = 0;
    double scrolled = 0.0;
};

}  // namespace engine::gpu
