/*
 * Owns one off-screen GL framebuffer and its two renderbuffers from creation to deletion. The
 * constructor makes and attaches them by name, without touching what is bound; drawing goes in
 * after Bind, and ReadPixels copies the colour back to memory, turning GL's bottom-up rows over.
 * The GL context has to be current for all of it, the destructor included.
 */
#include "engine/gpu/RenderTarget.h"

#include "engine/core/Assert.h"

#include <epoxy/gl.h>

#include <cstring>

namespace engine::gpu {

RenderTarget::RenderTarget(int width, int height) : width(width), height(height) {
    ENGINE_ASSERT(width > 0 && height > 0, "a render target has a size");
    glCreateRenderbuffers(1, &color);
    glNamedRenderbufferStorage(color, GL_RGBA8, width, height);
    glCreateRenderbuffers(1, &depthStencil);
    glNamedRenderbufferStorage(depthStencil, GL_DEPTH24_STENCIL8, width, height);
    glCreateFramebuffers(1, &framebuffer);
    glNamedFramebufferRenderbuffer(framebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glNamedFramebufferRenderbuffer(framebuffer, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                   depthStencil);
    ENGINE_ASSERT(
        glCheckNamedFramebufferStatus(framebuffer, GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE,
        "an RGBA8 and depth-stencil framebuffer is complete");
}

RenderTarget::~RenderTarget() {
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &color);
    glDeleteRenderbuffers(1, &depthStencil);
}

void RenderTarget::Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // The viewport belongs to the context, not to the framebuffer, so without this drawing would
    // keep the last target's size.
    glViewport(0, 0, width, height);
}

std::vector<std::uint8_t> RenderTarget::ReadPixels() const {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(height));
    // With an alignment of 8 a 3-pixel row of 12 bytes would be padded to 16, and GL would write
    // past the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glNamedFramebufferReadBuffer(framebuffer, GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<std::uint8_t> topDown(bottomUp.size());
    for (int y = 0; y < height; ++y) {
        // With a height of 4, row 0 comes from row 3 and row 3 from row 0.
        std::memcpy(topDown.data() + static_cast<std::size_t>(y) * row,
                    bottomUp.data() + static_cast<std::size_t>(height - 1 - y) * row, row);
    }
    return topDown;
}

}  // namespace engine::gpu
