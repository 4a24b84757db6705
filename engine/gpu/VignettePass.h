#pragma once

#include "engine/core/Result.h"
#include "engine/gpu/FullViewTriangle.h"
#include "engine/gpu/ShaderProgram.h"

#include <glm/vec4.hpp>

#include <memory>

namespace engine::gpu {

// Darkens a finished view towards its edges by its camera's vignette (CameraView::vignette):
// the centre stays, the darkening grows towards the edges and is full in the corners at 1.
class VignettePass {
public:
    // Needs a current GL context.
    static Result<std::unique_ptr<VignettePass>> Create();
    VignettePass(const VignettePass&) = delete;
    VignettePass& operator=(const VignettePass&) = delete;

    // Over what the bound framebuffer holds within `viewport`; nothing at `strength` 0.
    void Render(const glm::ivec4& viewport, float strength);
    int DrawCalls() const { return drawCalls; }

private:
    explicit VignettePass(ShaderProgram program);

    ShaderProgram program;
    FullViewTriangle triangle;
    int drawCalls = 0;
};

}  // namespace engine::gpu
