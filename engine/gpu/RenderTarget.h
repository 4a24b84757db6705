#pragma once

#include <cstdint>
#include <vector>

namespace engine::gpu {

// An off-screen framebuffer: an RGBA8 colour picture and a depth-stencil buffer of one size.
class RenderTarget {
public:
    RenderTarget(int width, int height);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    int Width() const { return width; }
    int Height() const { return height; }
    // Binds it for drawing, its whole size as the viewport.
    void Bind() const;
    // The colour picture, rows from the top, four bytes a pixel.
    std::vector<std::uint8_t> ReadPixels() const;

private:
    int width;
    int height;
    unsigned framebuffer = 0;
    unsigned color = 0;
    unsigned depthStencil = 0;
};

}  // namespace engine::gpu
