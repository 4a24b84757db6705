/*
 * Draws a camera's view into an offscreen target and, if asked, reads it back or saves it as PNG.
 * WriteScreenshot calls Draw, Draw calls Submit, and Submit calls Start, which creates the context
 * and renderer once and afterwards only makes the context current. The target is kept between
 * pictures and replaced when the size changes.
 */
#include "engine/gpu/HeadCameraCapture.h"

#include "engine/core/World.h"
#include "engine/gpu/CameraView.h"
#include "engine/gpu/GlContext.h"
#include "engine/gpu/PngFile.h"
#include "engine/gpu/RenderTarget.h"
#include "engine/gpu/SceneRenderer.h"
#include "engine/xr/Camera.h"

#include <epoxy/gl.h>

#include <string>

namespace engine::gpu {

// Defined here because the header only forward-declares the types its unique pointers delete.
HeadCameraCapture::HeadCameraCapture() = default;
HeadCameraCapture::~HeadCameraCapture() {
    // The GL objects go while their context is still there.
    if (context) context->MakeCurrent();
    target.reset();
    renderer.reset();
}

Status HeadCameraCapture::Start() {
    // The renderer is made last, so once it is set the context exists too. Another context may
    // have become current since the last picture.
    if (renderer) {
        context->MakeCurrent();
        return Ok();
    }
    context = ENGINE_TRY(GlContext::CreateHeadless());
    renderer = ENGINE_TRY(SceneRenderer::Create());
    return Ok();
}

Status HeadCameraCapture::Submit(const xr::Camera& camera, int width, int height,
                                 render::CaptureView view) {
    if (width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE) {
        return Failure("a picture is 1 to " + std::to_string(MAX_SIDE) + " pixels on each side");
    }
    ENGINE_TRY(Start());
    if (!target || target->Width() != width || target->Height() != height) {
        // Frees the old target before the new one is made, so the two never take up memory
        // together.
        target.reset();
        target = std::make_unique<RenderTarget>(width, height);
    }
    target->Bind();
    std::vector<SceneRenderer::ViewIn> views;
    auto add = [&](Eye eye, const glm::ivec4& viewport) {
        // Taken from the viewport, not the picture: both eyes in 1000 x 500 give each eye 500 x
        // 500 and an aspect of 1.
        const float aspect = float(viewport.z) / float(viewport.w);
        views.push_back({CameraView::Of(camera, aspect, eye), viewport});
    };
    switch (view) {
        case render::CaptureView::Head:
            add(Eye::Head, {0, 0, width, height});
            break;
        case render::CaptureView::LeftEye:
            add(Eye::Left, {0, 0, width, height});
            break;
        case render::CaptureView::RightEye:
            add(Eye::Right, {0, 0, width, height});
            break;
        case render::CaptureView::BothEyes: {
            // The right eye takes the odd column: a width of 101 splits into 50 and 51. A width of
            // 1 would leave the left eye nothing, hence the check.
            const int half = width / 2;
            if (half < 1) return Failure("a picture of both eyes is at least 2 pixels wide");
            add(Eye::Left, {0, 0, half, height});
            add(Eye::Right, {half, 0, width - half, height});
            break;
        }
    }
    renderer->Render(camera.GetWorld(), views);
    return Ok();
}

void HeadCameraCapture::Finish() {
    // Without a renderer nothing has been submitted, and there may be no context to wait on.
    if (!renderer) return;
    context->MakeCurrent();
    glFinish();
}

Result<std::vector<std::uint8_t>> HeadCameraCapture::Draw(const xr::Camera& camera, int width,
                                                          int height, render::CaptureView view) {
    ENGINE_TRY(Submit(camera, width, height, view));
    // Submit left the context current and the target holding the finished views.
    return target->ReadPixels();
}

Status HeadCameraCapture::WriteScreenshot(const std::string& path, int width, int height,
                                          render::CaptureView view) {
    const xr::Camera* camera = xr::Camera::Main();
    if (!camera) return Failure("no main camera is live to take the picture");
    const std::vector<std::uint8_t> pixels = ENGINE_TRY(Draw(*camera, width, height, view));
    return WritePng(path, width, height, pixels);
}

}  // namespace engine::gpu
