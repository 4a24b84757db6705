#include "engine/gpu/VignettePass.h"

#include <epoxy/gl.h>

namespace engine::gpu {
namespace {

// One triangle over the whole viewport, with the picture's centre at 0 and its edges at 1.
constexpr const char* VIGNETTE_VERTEX = R"(#version 450 core
out vec2 fromCentre;
void main() {
    vec2 corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    fromCentre = corner * 2.0 - 1.0;
    gl_Position = vec4(fromCentre, 0.0, 1.0);
}
)";

// The darkening starts a third of the way out and is whole at the corners.
constexpr const char* VIGNETTE_FRAGMENT = R"(#version 450 core
in vec2 fromCentre;
uniform float strength;
out vec4 fragColor;
void main() {
    float edge = smoothstep(0.35, 1.414, length(fromCentre));
    fragColor = vec4(0.0, 0.0, 0.0, strength * edge);
}
)";

}  // namespace

Result<std::unique_ptr<VignettePass>> VignettePass::Create() {
    ShaderProgram program = ENGINE_TRY(ShaderProgram::Create(VIGNETTE_VERTEX, VIGNETTE_FRAGMENT));
    return std::unique_ptr<VignettePass>(new VignettePass(std::move(program)));
}

VignettePass::VignettePass(ShaderProgram shader) : program(std::move(shader)) {}

void VignettePass::Render(const glm::ivec4& viewport, float strength) {
    drawCalls = 0;
    if (strength <= 0.0f) return;
    program.Use();
    program.Set("strength", strength);
    // The colours (premultiplied) scale down; the view's alpha, and so what shows through it,
    // stays.
    triangle.Draw(viewport, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    ++drawCalls;
}

}  // namespace engine::gpu
