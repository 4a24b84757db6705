#pragma once

#include "engine/core/Result.h"

#include <memory>

namespace engine::gpu {

// An OpenGL 4.5 core context with no window: EGL's surfaceless platform, which Mesa offers with
// or without a GPU (its software rasterizer where there is none). Everything draws into
// framebuffers of its own. Made current on the creating thread; the GL calls of the backend run
// there.
class GlContext {
public:
    // Asks Mesa to run the GL's own work on a thread of its own (its `mesa_glthread` setting,
    // unless the environment already sets it): the calls then only queue their work, and the
    // state checks and the software rasterizer's vertex stage leave the thread that submits the
    // frame. Mesa reads the setting from the environment when a process's first display starts,
    // so a process calls this before its other threads start (setenv is not safe beside them).
    static void ConfigureProcess();
    static Result<std::unique_ptr<GlContext>> CreateHeadless();
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    void MakeCurrent();

private:
    GlContext(void* display, void* context) : display(display), context(context) {}

    void* display;
    void* context;
};

}  // namespace engine::gpu
