#include "engine/gpu/DesktopWindow.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/gpu/CameraView.h"
#include "engine/gpu/SceneRenderer.h"
#include "engine/xr/Camera.h"

#include <epoxy/gl.h>
// After epoxy, which brings the GL declarations GLFW would otherwise include.
#include <GLFW/glfw3.h>
#include <dlfcn.h>
#include <glm/glm.hpp>
#include <link.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace engine::gpu {
namespace {

GLFWwindow* Native(void* window) {
    return static_cast<GLFWwindow*>(window);
}

// Mesa's driver (a dri/ module the GL library loads with the first context) keeps what it sets
// up in its own globals, and is unloaded when the display closes at the end; the leak check then
// finds those blocks reached by nothing, from a module it can no longer name. Kept loaded for the
// process's life, its globals still reach them.
void KeepGraphicsDriverLoaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("/dri/") != std::string_view::npos)
                static_cast<std::vector<std::string>*>(found)->emplace_back(name);
            return 0;
        },
        &drivers);
    // Outside the walk, which holds the loader's lock; the handle is never closed on purpose.
    for (const std::string& driver : drivers)
        dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

Result<std::unique_ptr<DesktopWindow>> DesktopWindow::Open(int width, int height,
                                                           const std::string& title) {
    if (!glfwInit()) return Failure("No desktop to open a window on (is DISPLAY set?)");
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    GLFWwindow* native = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (!native) {
        glfwTerminate();
        return Failure("The desktop gives no OpenGL 4.5 core window");
    }
    KeepGraphicsDriverLoaded();
    std::unique_ptr<DesktopWindow> made(new DesktopWindow());
    made->window = native;
    glfwSetWindowUserPointer(native, made.get());
    glfwSetScrollCallback(native,
                          [](GLFWwindow* window, double x, double y) { OnScroll(window, x, y); });
    // A click or a key tap between two frames still counts once.
    glfwSetInputMode(native, GLFW_STICKY_MOUSE_BUTTONS, GLFW_TRUE);
    glfwSetInputMode(native, GLFW_STICKY_KEYS, GLFW_TRUE);
    glfwMakeContextCurrent(native);
    glfwSwapInterval(0);
    made->renderer = ENGINE_TRY(SceneRenderer::Create());
    log::Info(std::string("Window: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return made;
}

DesktopWindow::~DesktopWindow() {
    glfwMakeContextCurrent(Native(window));
    renderer.reset();
    glfwDestroyWindow(Native(window));
    glfwTerminate();
}

void DesktopWindow::OnScroll(void* window, double, double y) {
    auto* self = static_cast<DesktopWindow*>(glfwGetWindowUserPointer(Native(window)));
    if (self) self->scrolled += y;
}

xr::DesktopInput DesktopWindow::Poll(const xr::Camera* camera) {
    glfwPollEvents();
    GLFWwindow* native = Native(window);
    xr::DesktopInput input;
    input.closed = glfwWindowShouldClose(native);
    auto key = [&](int code) { return glfwGetKey(native, code) == GLFW_PRESS; };
    auto button = [&](int code) { return glfwGetMouseButton(native, code) == GLFW_PRESS; };

    glm::dvec2 pointer;
    glfwGetCursorPos(native, &pointer.x, &pointer.y);
    const bool drag = button(GLFW_MOUSE_BUTTON_MIDDLE);
    if (drag && dragging) input.headTurn = glm::vec2(pointer - lastPointer) * DEGREES_PER_PIXEL;
    dragging = drag;
    lastPointer = pointer;
    input.headTurn.x += (key(GLFW_KEY_RIGHT) - key(GLFW_KEY_LEFT)) * KEY_TURN_DEGREES;
    input.headTurn.y += (key(GLFW_KEY_DOWN) - key(GLFW_KEY_UP)) * KEY_TURN_DEGREES;

    auto held = [&](int code, int& frames) {
        if (button(code)) frames = std::max(frames, CLICK_FRAMES);
        if (frames == 0) return false;
        --frames;
        return true;
    };
    input.trigger = held(GLFW_MOUSE_BUTTON_LEFT, triggerFrames);
    input.grip = held(GLFW_MOUSE_BUTTON_RIGHT, gripFrames);
    input.leftStick = {float(key(GLFW_KEY_D) - key(GLFW_KEY_A)),
                       float(key(GLFW_KEY_W) - key(GLFW_KEY_S))};
    input.rightStickX = float(key(GLFW_KEY_E) - key(GLFW_KEY_Q));
    input.scroll = float(scrolled);
    scrolled = 0.0;

    int width = 0, height = 0;
    glfwGetWindowSize(native, &width, &height);
    if (camera && width > 0 && height > 0) {
        // Through the pointer's pixel, in the head's space (+z ahead).
        const CameraView view = CameraView::Of(*camera, float(width) / float(height));
        const glm::vec2 ndc(float(2.0 * pointer.x / width - 1.0),
                            float(1.0 - 2.0 * pointer.y / height));
        glm::vec4 eye = glm::inverse(view.projection) * glm::vec4(ndc, 1.0f, 1.0f);
        const glm::vec3 direction = glm::vec3(eye) / eye.w;
        input.pointerDirection = glm::normalize(glm::vec3(direction.x, direction.y, -direction.z));
    }
    return input;
}

void DesktopWindow::Present(const xr::Camera* camera) {
    GLFWwindow* native = Native(window);
    glfwMakeContextCurrent(native);
    int width = 0, height = 0;
    glfwGetFramebufferSize(native, &width, &height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (camera && width > 0 && height > 0) {
        renderer->Render(camera->GetWorld(), CameraView::Of(*camera, float(width) / float(height)),
                         {0, 0, width, height});
    } else {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glfwSwapBuffers(native);
}

}  // namespace engine::gpu
