#pragma once

#include "engine/core/Result.h"
#include "engine/gpu/Forward.h"
#include "engine/gpu/FullViewTriangle.h"
#include "engine/gpu/ShaderProgram.h"

#include <glm/vec4.hpp>

#include <memory>

namespace engine::gpu {

// Puts the real room behind a drawn view, as a headset's compositor does with a passthrough
// underlay: where the view's alpha leaves it uncovered (a transparent clear, see-through
// surfaces), the current passthrough backend's picture of the room shows at its underlay's
// opacity. Without a backend, an underlay layer or a picture it draws nothing.
class PassthroughUnderlay {
public:
    // Needs a current GL context.
    static Result<std::unique_ptr<PassthroughUnderlay>> Create();
    PassthroughUnderlay(const PassthroughUnderlay&) = delete;
    PassthroughUnderlay& operator=(const PassthroughUnderlay&) = delete;

    // Composites behind what the bound framebuffer holds within `viewport` (colours
    // premultiplied by their alpha, as the scene renderer leaves them).
    void Render(const glm::ivec4& viewport, GpuResources& resources);
    int DrawCalls() const { return drawCalls; }

private:
    explicit PassthroughUnderlay(ShaderProgram program);

    ShaderProgram program;
    FullViewTriangle triangle;
    int drawCalls = 0;
};

}  // namespace engine::gpu
