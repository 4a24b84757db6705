/*
 * Brings up an OpenGL 4.5 core context through EGL with no window or surface. Creation runs in a
 * fixed order: display, initialisation, API choice, context, then making it current; the first
 * step that fails ends it with a message carrying EGL's error code. The finished object owns the
 * context but not the display.
 */
#include "engine/gpu/GlContext.h"

#include "engine/core/Log.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine::gpu {
namespace {

// Reads the error of the latest EGL call on this thread, and reading resets it, so call this
// straight after the call that failed.
std::string EglError(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " (EGL error " + code + ")";
}

}  // namespace

void GlContext::ConfigureProcess() {
    setenv("mesa_glthread", "true", /*overwrite=*/0);
}

Result<std::unique_ptr<GlContext>> GlContext::CreateHeadless() {
    // Asked with no display, this looks at the client extensions, which can be read before a
    // display exists.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        return Failure("EGL offers no surfaceless platform (Mesa's EGL is needed)");
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) return Failure(EglError("No surfaceless EGL display"));
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
        return Failure(EglError("The EGL display does not start"));
    // eglCreateContext makes a context for the API bound on this thread, which is OpenGL ES unless
    // changed, so this has to come first.
    if (!eglBindAPI(EGL_OPENGL_API)) return Failure(EglError("EGL does not offer OpenGL"));
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 4,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    // No config is given because there will be no EGL surface to match one against.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) return Failure(EglError("No OpenGL 4.5 core context"));
    std::unique_ptr<GlContext> made(new GlContext(display, context));
    // glGetString below needs a current context.
    made->MakeCurrent();
    log::Info(std::string("GPU: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) +
              ", OpenGL " + reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return made;
}

GlContext::~GlContext() {
    // EGL puts off destroying a context that is still current, so this thread lets go of it first.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // The display is the process's one surfaceless display, which other contexts may share:
    // it stays initialised.
    eglDestroyContext(display, context);
}

void GlContext::MakeCurrent() {
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
}

}  // namespace engine::gpu
