#pragma once

#include "engine/core/Result.h"
#include "engine/gpu/Forward.h"
#include "engine/render/ViewCapture.h"
#include "engine/xr/Forward.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine::gpu {

// Takes pictures of what the main camera sees. The GL context and the renderer start with the
// first picture asked for, so a process that never asks pays nothing; they stay for later ones.
class HeadCameraCapture final : public render::ViewCapture {
public:
    static constexpr int MAX_SIDE = 8192;

    HeadCameraCapture();
    ~HeadCameraCapture() override;

    Status WriteScreenshot(const std::string& path, int width, int height,
                           render::CaptureView view) override;

    // The picture of `camera` as RGBA8 rows from the top; `BothEyes` puts the left eye in the
    // left half, the right in the right one.
    Result<std::vector<std::uint8_t>> Draw(const xr::Camera& camera, int width, int height,
                                           render::CaptureView view);
    // Draws the picture into the capture's target without reading it back: the CPU's part of a
    // frame, as a bench measures it.
    Status Submit(const xr::Camera& camera, int width, int height, render::CaptureView view);
    // Waits until the GL has done all that was submitted, as a display's next frame would: a
    // frame submitted after it finds the GL idle.
    void Finish();
    // The renderer, once a picture has started it.
    SceneRenderer* Renderer() { return renderer.get(); }

private:
    Status Start();

    std::unique_ptr<GlContext> context;
    std::unique_ptr<SceneRenderer> renderer;
    std::unique_ptr<RenderTarget> target;
};

}  // namespace engine::gpu
