#pragma once

#include "engine/core/Forward.h"
#include "engine/core/Result.h"
#include "engine/gpu/Forward.h"
#include "engine/gpu/ShaderProgram.h"

#include <glm/vec4.hpp>

#include <memory>

namespace engine::gpu {

// Draws the outline of every shown mesh outline effect (xr::MeshOutline) around the meshes of its
// object and descendants, in the effect's colour and width (screen pixels), over the scene: the
// meshes' silhouette is marked in the stencil, then drawn again shifted round a circle of the
// width, where the stencil is still clear. The outline goes round the whole object, also where
// something stands in front of it, as a highlight should.
class OutlinePass {
public:
    // Needs a current GL context.
    static Result<std::unique_ptr<OutlinePass>> Create();

    // Into the bound framebuffer, whose stencil it uses and leaves cleared within `viewport`.
    void Render(const World& world, const CameraView& view, const glm::ivec4& viewport,
                GpuResources& resources);
    int DrawCalls() const { return drawCalls; }

private:
    explicit OutlinePass(ShaderProgram program) : program(std::move(program)) {}

    ShaderProgram program;
    int drawCalls = 0;
};

}  // namespace engine::gpu
